#include "pages/FreezeFramesPage.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "j1979/OBD_J1979.h"

TFreezeFramesPage::TFreezeFramesPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FreezeFrames"));
    auto* grid = new QGridLayout(this);
    listboxDTCFreezeFrames = new QListWidget(this);
    listboxDTCFreezeFrames->setObjectName(QStringLiteral("listboxDTCFreezeFrames"));
    listboxDTCFreezeFrames->setFixedSize(95, 60);
    memoDTCDescriptionFreezeFrames = new QPlainTextEdit(this);
    memoDTCDescriptionFreezeFrames->setObjectName(QStringLiteral("memoDTCDescriptionFreezeFrames"));
    memoDTCDescriptionFreezeFrames->setReadOnly(true);
    memoDTCDescriptionFreezeFrames->setFixedHeight(60);
    gridFreezeFrames = new QTableWidget(1, 4, this);
    gridFreezeFrames->setObjectName(QStringLiteral("gridFreezeFrames"));
    gridFreezeFrames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridFreezeFrames->verticalHeader()->hide();
    grid->addWidget(listboxDTCFreezeFrames, 0, 0);
    grid->addWidget(memoDTCDescriptionFreezeFrames, 0, 1);
    grid->addWidget(gridFreezeFrames, 1, 0, 1, 2);
}

void TFreezeFramesPage::SetColumnHeads() {
    gridFreezeFrames->setHorizontalHeaderLabels(
        {QStringLiteral("PID"), QStringLiteral("Sensor"), QStringLiteral("Value"), QString()});
}

void TFreezeFramesPage::FillFreezeFrames() {
    gridFreezeFrames->clearContents();
    gridFreezeFrames->setRowCount(1);
    listboxDTCFreezeFrames->clear();
    memoDTCDescriptionFreezeFrames->clear();

    const QStringList codes = Mode02->ReadFreezeFrameDtc();
    listboxDTCFreezeFrames->addItems(codes);
    if (!codes.isEmpty()) {
        for (const QString& line : TroubleCodeDescriptions(codes.first()))
            memoDTCDescriptionFreezeFrames->appendPlainText(line);
    }

    int count = 0;
    for (int i = 1; i < 32; ++i) {
        const TSensorData& row = (*FreezeSensorTable)[static_cast<std::size_t>(i)];
        if (!Mode02->SupportedPids[i] || !row.Listed)
            continue;
        QString value;
        Mode02->ReadFreezeFrameData(QStringLiteral("02"), row.PIDText, QStringLiteral("00"), value);
        gridFreezeFrames->setRowCount(count + 1);
        const QString cells[] = {row.PIDText, row.Name, value, row.Unit};
        for (int c = 0; c < 4; ++c) gridFreezeFrames->setItem(count, c, new QTableWidgetItem(cells[c]));
        ++count;
    }
}
