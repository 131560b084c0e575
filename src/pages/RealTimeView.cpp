#include "pages/RealTimeView.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <optional>

#include "j1979/Helpers.h"
#include "j1979/SensorPolling.h"
#include "pages/TextToNumber.h"
#include "widgets/Dialogs.h"
#include "widgets/StripChart.h"

namespace {

const QColor kFrameColor(0xFF, 0xD1, 0x57);
const QColor kPanelColor(0xFF, 0xF8, 0xB3);
constexpr int kValuePixels = 48;
constexpr int kPanelWidth = 205;

// The first list shows engine speed and the second vehicle speed where the
// car offers them: what a mechanic watches first on a test drive.
const QString kFirstChoice = QStringLiteral("0C");
const QString kSecondChoice = QStringLiteral("0D");

const TSensorData* RowOf(const TSensorTable& table, const QString& pid) {
    for (const TSensorData& row : table)
        if (row.PIDText == pid)
            return &row;
    return nullptr;
}

// The number a value text stands for; none for "Error", "N/A", a value never
// read or anything else that is no number.
std::optional<double> NumberOf(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    try {
        return TextToFloat(text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

}  // namespace

TRealTimeView::TRealTimeView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Einzeln"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 8);
    column->setSpacing(0);
    auto* top = new QWidget(this);
    top->setFixedHeight(121);
    column->addWidget(top);

    QFont bold = font();
    bold.setBold(true);
    QFont big = bold;
    big.setPixelSize(kValuePixels);
    QFont unitFont = bold;
    unitFont.setPixelSize(13);
    auto panel = [&](int x, const QString& listName, const QString& spoken, const QString& valueName,
                     const QString& unitName, QComboBox*& list, QLabel*& value, QLabel*& unit) {
        auto* frame = new QWidget(top);
        frame->setGeometry(x, 8, 221, 105);
        frame->setAutoFillBackground(true);
        QPalette pal = frame->palette();
        pal.setColor(QPalette::Window, kFrameColor);
        frame->setPalette(pal);
        list = new QComboBox(frame);
        list->setObjectName(listName);
        list->setAccessibleName(spoken);
        list->setEditable(false);
        list->setGeometry(8, 8, kPanelWidth, 21);
        list->setFont(bold);
        list->setStyleSheet(QStringLiteral("QComboBox { background: #FFF8B3; }"));
        value = new QLabel(frame);
        value->setObjectName(valueName);
        value->setGeometry(8, 36, kPanelWidth, 61);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFont(big);
        value->setAutoFillBackground(true);
        QPalette valuePal = value->palette();
        valuePal.setColor(QPalette::Window, kPanelColor);
        value->setPalette(valuePal);
        value->setAccessibleName(spoken + QStringLiteral(" value"));
        unit = new QLabel(value);
        unit->setObjectName(unitName);
        unit->setFont(unitFont);
        unit->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        unit->setAccessibleName(spoken + QStringLiteral(" unit"));
    };
    panel(0, QStringLiteral("cbSD1"), QStringLiteral("First sensor"), QStringLiteral("FlatPanel23"),
          QStringLiteral("labSD1Unit"), cbSD1, FlatPanel23, labSD1Unit);
    panel(221 + 8, QStringLiteral("cbSD2"), QStringLiteral("Second sensor"), QStringLiteral("FlatPanel29"),
          QStringLiteral("labSD2Unit"), cbSD2, FlatPanel29, labSD2Unit);
    for (int list : {0, 1}) ShowValue(list, QString());

    chtRealTime = new TStripChart(this);
    chtRealTime->setObjectName(QStringLiteral("chtRealTime"));
    chtRealTime->setAccessibleName(QStringLiteral("Chart of both sensors"));
    column->addWidget(chtRealTime, 1);

    connect(cbSD1, &QComboBox::currentIndexChanged, this, [this] { RunAction([this] { SensorChosen(0); }); });
    connect(cbSD2, &QComboBox::currentIndexChanged, this, [this] { RunAction([this] { SensorChosen(1); }); });
}

void TRealTimeView::FillSensorLists(const TSensorTable& table) {
    table_ = &table;
    QStringList pids;
    QStringList names;
    for (const TSensorData& row : table) {
        if (row.Listed && row.Supported) {
            pids << row.PIDText;
            names << row.Name;
        }
    }
    // Refilled only when the offer changed, so that an open list and the
    // user's choice stay as they are.
    QStringList offered;
    for (int i = 0; i < cbSD1->count(); ++i) offered << cbSD1->itemData(i).toString();
    if (offered == pids && cbSD1->count() == cbSD2->count())
        return;
    const QStringList before = ChosenPids();
    const QString defaults[2] = {
        pids.contains(kFirstChoice) ? kFirstChoice : pids.value(0),
        pids.contains(kSecondChoice) ? kSecondChoice : pids.value(pids.size() > 1 ? 1 : 0)};
    int list = 0;
    for (QComboBox* box : {cbSD1, cbSD2}) {
        const QSignalBlocker quiet(box);
        box->clear();
        for (qsizetype i = 0; i < pids.size(); ++i) box->addItem(names[i], pids[i]);
        const QString& kept = before[list];
        box->setCurrentIndex(box->findData(pids.contains(kept) ? kept : defaults[list]));
        ++list;
    }
    const QStringList after = ChosenPids();
    for (int i : {0, 1})
        if (after[i] != before[i] || cbSD1->count() == 0)
            SensorChosen(i);
}

QStringList TRealTimeView::ChosenPids() const {
    return {cbSD1->currentData().toString(), cbSD2->currentData().toString()};
}

void TRealTimeView::SensorChosen(int list) {
    const QString pid = ChosenPids()[list];
    const TSensorData* row = table_ != nullptr && !pid.isEmpty() ? RowOf(*table_, pid) : nullptr;
    const QString name = row != nullptr ? row->Name : QString();
    const QString unit = row != nullptr ? row->Unit : QString();
    QLabel* unitLabel = list == 0 ? labSD1Unit : labSD2Unit;
    unitLabel->setText(unit);
    chtRealTime->SetSeries(list, name, unit);
    // The new sensor has not been read yet.
    ShowValue(list, QString());
    Q_EMIT SensorsChosen();
}

void TRealTimeView::ShowUnits() {
    for (int list = 0; list < 2; ++list) SensorChosen(list);
}

void TRealTimeView::ShowValue(int list, const QString& text) {
    QLabel* value = list == 0 ? FlatPanel23 : FlatPanel29;
    QLabel* unit = list == 0 ? labSD1Unit : labSD2Unit;
    unit->adjustSize();
    const int unitWidth = unit->text().isEmpty() ? 0 : unit->width() + 4;
    unit->move(kPanelWidth - unitWidth, value->height() - unit->height() - 6);
    value->setContentsMargins(4, 0, unitWidth + 6, 0);
    const QString shown = text.trimmed();
    QFont font = value->font();
    font.setPixelSize(kValuePixels);
    const int room = kPanelWidth - 10 - unitWidth;
    const int needed = QFontMetrics(font).horizontalAdvance(shown);
    if (needed > room)
        font.setPixelSize(std::max(12, kValuePixels * room / needed));
    value->setFont(font);
    value->setText(shown);
}

void TRealTimeView::UpdateRealTime(const TSensorTable& table, qint64 timeMs) {
    const QStringList pids = ChosenPids();
    for (int list : {0, 1}) {
        const TSensorData* row = pids[list].isEmpty() ? nullptr : RowOf(table, pids[list]);
        if (row == nullptr)
            continue;
        const QString text = RowValue(*row);
        ShowValue(list, text);
        chtRealTime->AddSample(list, timeMs, NumberOf(text));
    }
}
