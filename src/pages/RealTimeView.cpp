#include "pages/RealTimeView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <optional>

#include "j1979/Helpers.h"
#include "j1979/SensorPolling.h"
#include "j1979/Units.h"
#include "j1979/const_str.h"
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

    // A third and a fourth sensor for the chart, none until chosen.
    auto* more = new QWidget(this);
    more->setObjectName(QStringLiteral("RealTimeMore"));
    auto* row = new QHBoxLayout(more);
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(6);
    const auto small = [&](const QString& listName, const QString& spoken, const QString& valueName,
                           QComboBox*& list, QLabel*& value) {
        list = new QComboBox(more);
        list->setObjectName(listName);
        list->setAccessibleName(spoken);
        list->setToolTip(spoken + QStringLiteral(" on the chart"));
        list->setMinimumContentsLength(12);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->addItem(QStringLiteral("(none)"), QString());
        value = new QLabel(more);
        value->setObjectName(valueName);
        value->setAccessibleName(spoken + QStringLiteral(" value"));
        value->setFont(bold);
        value->setMinimumWidth(70);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(list, 1);
        row->addWidget(value);
    };
    small(QStringLiteral("cbSD3"), QStringLiteral("Third sensor"), QStringLiteral("labSD3Value"), cbSD3,
          labSD3Value);
    small(QStringLiteral("cbSD4"), QStringLiteral("Fourth sensor"), QStringLiteral("labSD4Value"), cbSD4,
          labSD4Value);
    column->addWidget(more);

    chtRealTime = new TStripChart(this);
    chtRealTime->setObjectName(QStringLiteral("chtRealTime"));
    chtRealTime->setAccessibleName(QStringLiteral("Chart of the chosen sensors"));
    column->addWidget(chtRealTime, 1);

    for (int list = 0; list < 4; ++list)
        connect(List(list), &QComboBox::currentIndexChanged, this,
                [this, list] { RunAction([this, list] { SensorChosen(list); }); });
}

QComboBox* TRealTimeView::List(int list) const {
    switch (list) {
        case 0:
            return cbSD1;
        case 1:
            return cbSD2;
        case 2:
            return cbSD3;
        default:
            return cbSD4;
    }
}

QString TRealTimeView::PidOf(int list) const {
    return List(list)->currentData().toString();
}

QStringList TRealTimeView::ShownPids() const {
    QStringList pids;
    for (int list = 0; list < 4; ++list)
        if (const QString pid = PidOf(list); !pid.isEmpty() && !pids.contains(pid))
            pids << pid;
    return pids;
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
    // The third and fourth lists keep a choice still offered, else none.
    for (int i : {2, 3}) {
        QComboBox* box = List(i);
        const QString kept = PidOf(i);
        {
            const QSignalBlocker quiet(box);
            box->clear();
            box->addItem(QStringLiteral("(none)"), QString());
            for (qsizetype k = 0; k < pids.size(); ++k) box->addItem(names[k], pids[k]);
            box->setCurrentIndex(std::max(0, box->findData(pids.contains(kept) ? kept : QString())));
        }
        if (PidOf(i) != kept)
            SensorChosen(i);
    }
}

QStringList TRealTimeView::ChosenPids() const {
    return {cbSD1->currentData().toString(), cbSD2->currentData().toString()};
}

void TRealTimeView::SensorChosen(int list) {
    const QString pid = PidOf(list);
    const TSensorData* row = table_ != nullptr && !pid.isEmpty() ? RowOf(*table_, pid) : nullptr;
    const QString name = row != nullptr ? row->Name : QString();
    const QString unit = row != nullptr ? UnitText(row->Unit) : QString();
    chtRealTime->SetSeries(list, name, unit);
    if (list >= 2) {
        (list == 2 ? labSD3Value : labSD4Value)->clear();
        Q_EMIT SensorsChosen();
        return;
    }
    QLabel* unitLabel = list == 0 ? labSD1Unit : labSD2Unit;
    unitLabel->setText(unit);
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
    for (int list = 0; list < 4; ++list) {
        const QString pid = PidOf(list);
        const TSensorData* row = pid.isEmpty() ? nullptr : RowOf(table, pid);
        if (row == nullptr)
            continue;
        const QString text = RowValue(*row);
        if (list >= 2) {
            QLabel* value = list == 2 ? labSD3Value : labSD4Value;
            const QString shown = text.trimmed();
            value->setText(shown.isEmpty() || row->Unit.isEmpty() || shown == strError ||
                                   shown == strNotAvailable
                               ? shown
                               : shown + QLatin1Char(' ') + UnitText(row->Unit));
            value->setToolTip(shown == strError ? QStringLiteral("Error: ") + RowFailure(*row) : QString());
            chtRealTime->AddSample(list, timeMs, NumberOf(text));
            continue;
        }
        ShowValue(list, text);
        // Why the panel says "Error", where the cell has no room for it.
        (list == 0 ? FlatPanel23 : FlatPanel29)
            ->setToolTip(text == strError ? QStringLiteral("Error: ") + RowFailure(*row) : QString());
        chtRealTime->AddSample(list, timeMs, NumberOf(text));
    }
}
