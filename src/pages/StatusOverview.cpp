#include "pages/StatusOverview.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <iterator>
#include <tuple>

#include "j1979/CodeList.h"
#include "j1979/OBD_J1979.h"
#include "j1979/const_str.h"
#include "pages/FlatComboBox.h"
#include "pages/PageImages.h"

namespace {

// Object names of the label pairs (lab<name>_S, lab<name>_C), in the order
// of the service layer's monitor map.
constexpr const char* kMonitorNames[] = {"Misfire",        "Fuelsystem",   "Components",        "Catalyst",
                                         "Evaporativesys", "Oxygensensor", "Oxygensensorheater"};
// Catches a monitor added on one side alone. It compares just the counts, so a changed order still
// compiles and would give labels the wrong object names.
static_assert(std::size(kMonitorNames) == std::tuple_size_v<decltype(Monitors)>);

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Builds one box with the monitors of one kind and appends two labels for each to labels, first
// Supported, then Completed. UpdateStatusOverview relies on that pairing.
QGroupBox* monitorGroup(const QString& title, bool continuous, QList<QLabel*>& labels, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(1);
    grid->addWidget(new QLabel(QStringLiteral("Supported"), group), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Completed"), group), 0, 2);
    int row = 1;
    // k runs over the whole map while row counts the monitors shown, so skipped ones leave no gap
    // and the names still match. For k = 3 the labels are labCatalyst_S and labCatalyst_C.
    for (std::size_t k = 0; k < Monitors.size(); ++k) {
        const TMonitorInfo& m = Monitors[k];
        if (m.Continuous != continuous)
            continue;
        grid->addWidget(new QLabel(QString::fromLatin1(m.Label), group), row, 0);
        for (int col = 1; col <= 2; ++col) {
            const QString suffix = col == 1 ? QStringLiteral("_S") : QStringLiteral("_C");
            QLabel* label = makeLabel(QStringLiteral("lab") + QLatin1String(kMonitorNames[k]) + suffix,
                                      strNotAvailable, group);
            grid->addWidget(label, row, col);
            labels << label;
        }
        ++row;
    }
    return group;
}

// The same grey as the style sheet of the two line edits, so all four identification fields look
// alike.
const QColor kFieldColour(0xF0, 0xF0, 0xF0);

QString yesNo(bool flag) {
    return flag ? strYes : strNo;
}

}  // namespace

TStatusOverview::TStatusOverview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusOverview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* milPanel = new QWidget(this);
    milPanel->setObjectName(QStringLiteral("FlatPanel5"));
    auto* milGrid = new QGridLayout(milPanel);
    milGrid->setContentsMargins(4, 2, 4, 2);
    // The black frame lies around the picture, so all of its 48 x 32 pixels show.
    auto* milFrame = new QFrame(milPanel);
    milFrame->setObjectName(QStringLiteral("FlatPanel8"));
    milFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    milFrame->setLineWidth(1);
    milFrame->setAutoFillBackground(true);
    QPalette black = milFrame->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::black);
    milFrame->setPalette(black);
    // The frame's line is its contents margin; the layout adds none.
    auto* milFrameLayout = new QVBoxLayout(milFrame);
    milFrameLayout->setContentsMargins(0, 0, 0, 0);
    MIL_Image = makeLabel(QStringLiteral("MIL_Image"), QString(), milFrame);
    MIL_Image->setFixedSize(kMilPictureSize);
    MIL_Image->setAccessibleName(QStringLiteral("MIL"));
    milFrameLayout->addWidget(MIL_Image);
    milFrame->setFixedSize(kMilPictureSize + QSize(2, 2));
    milGrid->addWidget(milFrame, 0, 0, 2, 1);
    milGrid->addWidget(new QLabel(QStringLiteral("MIL Status:"), milPanel), 0, 1);
    labMIL_Status = makeLabel(QStringLiteral("labMIL_Status"), strOff, milPanel);
    // "not read" and its reason wrap beside the picture rather than widen the page.
    labMIL_Status->setWordWrap(true);
    milGrid->addWidget(labMIL_Status, 0, 2);
    milGrid->addWidget(new QLabel(QStringLiteral("Number of DTCs:"), milPanel), 1, 1);
    DTCCountLabel = makeLabel(QStringLiteral("DTCCountLabel"), QStringLiteral("0"), milPanel);
    milGrid->addWidget(DTCCountLabel, 1, 2);
    column->addWidget(milPanel);

    column->addWidget(monitorGroup(QStringLiteral("Continuous Monitoring tests"), true, MonitorLabels, this));
    column->addWidget(
        monitorGroup(QStringLiteral("non-Continuous Monitoring tests"), false, MonitorLabels, this));
    // Six rows, as many as the longer of the two lists has.
    auto* more = new QGroupBox(QStringLiteral("Further monitors"), this);
    more->setObjectName(QStringLiteral("grpMoreMonitors"));
    auto* moreGrid = new QGridLayout(more);
    moreGrid->setContentsMargins(4, 2, 4, 2);
    moreGrid->setVerticalSpacing(1);
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 3; ++col) {
            auto* label = makeLabel(QStringLiteral("labMoreMonitor%1_%2").arg(row).arg(col), QString(), more);
            moreGrid->addWidget(label, row, col);
            MoreMonitorLabels << label;
        }
    grpMoreMonitors = more;
    column->addWidget(more);

    auto* ident = new QFormLayout;
    const QString grey = QStringLiteral("background: #F0F0F0;");
    edOBDType = new QLineEdit(this);
    edOBDType->setObjectName(QStringLiteral("edOBDType"));
    edVIN = new QLineEdit(this);
    edVIN->setObjectName(QStringLiteral("edVIN"));
    for (QLineEdit* ed : {edOBDType, edVIN}) {
        ed->setReadOnly(true);
        ed->setStyleSheet(grey);
    }
    cbCIN = new TFlatComboBox(kFieldColour, this);
    cbCIN->setObjectName(QStringLiteral("cbCIN"));
    cbCVN = new TFlatComboBox(kFieldColour, this);
    cbCVN->setObjectName(QStringLiteral("cbCVN"));
    for (QComboBox* cb : {cbCIN, cbCVN}) cb->setEditable(false);
    ident->addRow(QStringLiteral("OBD Type"), edOBDType);
    ident->addRow(QStringLiteral("VIN"), edVIN);
    ident->addRow(QStringLiteral("CID"), cbCIN);
    ident->addRow(QStringLiteral("CVN"), cbCVN);
    column->addLayout(ident);
    column->addStretch();

    ShowMILStatus(false);
    UpdateMoreMonitors(nullptr);
}

void TStatusOverview::UpdateMoreMonitors(const TMonitorStatus* status) {
    const QList<TMoreMonitor> monitors = MoreMonitors(status != nullptr ? *status : TMonitorStatus{});
    for (int row = 0; row < 6; ++row) {
        const bool shown = row < monitors.size();
        for (int col = 0; col < 3; ++col) {
            QLabel* label = MoreMonitorLabels[row * 3 + col];
            label->setVisible(shown);
            if (!shown)
                continue;
            const TMoreMonitor& m = monitors[row];
            label->setText(col == 0            ? m.Label
                           : status == nullptr ? strNotAvailable
                           : col == 1          ? yesNo(m.Supported)
                                               : yesNo(m.Complete));
        }
    }
}

void TStatusOverview::ShowMILStatus(bool on) {
    // Loaded afresh each time: the two pictures are not kept between calls.
    MIL_Image->setPixmap(PageImage(on ? QStringLiteral("BMP_MIL_ON") : QStringLiteral("BMP_MIL_OFF")));
    labMIL_Status->setText(on ? strOn : strOff);
}

void TStatusOverview::UpdateStatusOverview(const TMonitorStatus& status) {
    shown_ = status;
    notRead_.clear();
    ShowMILStatus(status.MilOn);
    DTCCountLabel->setText(QString::number(status.DtcCount));
    int i = 0;
    for (const TMonitorInfo& m : Monitors) {
        MonitorLabels[i++]->setText(yesNo(MonitorSupported(status, m)));
        MonitorLabels[i++]->setText(yesNo(MonitorComplete(status, m)));
    }
    UpdateMoreMonitors(&status);
    for (QLabel* label : fields()) label->setToolTip(QString());
}

void TStatusOverview::ShowStatusNotRead(const QString& why) {
    shown_.reset();
    notRead_ = why;
    const QString text = strNotRead + QStringLiteral(" (") + why + QLatin1Char(')');
    // A dark lamp would say "MIL off"; an empty frame says nothing.
    MIL_Image->clear();
    labMIL_Status->setText(text);
    DTCCountLabel->setText(strNotRead);
    // Fourteen long reasons would not fit the monitor columns: the word, and
    // the reason where the pointer or a screen reader asks for it.
    for (QLabel* label : MonitorLabels) label->setText(strNotRead);
    UpdateMoreMonitors(nullptr);
    for (int i = 0; i < MoreMonitorLabels.size(); ++i)
        if (i % 3 != 0)
            MoreMonitorLabels[i]->setText(strNotRead);
    for (QLabel* label : fields()) label->setToolTip(text);
}

QList<QLabel*> TStatusOverview::fields() const {
    return QList<QLabel*>{labMIL_Status, DTCCountLabel} + MonitorLabels + MoreMonitorLabels;
}

void TStatusOverview::ShowObdType(const QString& obdType) {
    edOBDType->setText(obdType);
}

// Replaces the earlier contents entirely. The lists are cleared first, because addItems appends
// and would leave the previous identifiers in place.
void TStatusOverview::ShowVehicleInformation(const QString& vin, const QStringList& calIds,
                                             const QStringList& cvns) {
    edVIN->setText(vin);
    cbCIN->clear();
    cbCIN->addItems(calIds);
    // The first entry is chosen, or none (-1) when the list is empty; the CVN list is treated the
    // same way.
    cbCIN->setCurrentIndex(calIds.isEmpty() ? -1 : 0);
    cbCVN->clear();
    cbCVN->addItems(cvns);
    cbCVN->setCurrentIndex(cvns.isEmpty() ? -1 : 0);
}
