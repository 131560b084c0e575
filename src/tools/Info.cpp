#include "tools/Info.h"
#include "text/SharedTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>

#include "widgets/Dialogs.h"
#include "widgets/WindowPlacement.h"

TfInfo* fInfo = nullptr;

namespace {

const QString kTitle = strProgramName;
const QString kMaker = QStringLiteral("2026 Vandrel");
const QString kMailAddress = QStringLiteral("info@torqlyn.example");
const QString kCountry = QStringLiteral("Germany");

constexpr int kVersionParts = 4;

QFont titleFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(12);
    font.setBold(true);
    return font;
}

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // The addresses only look like links; a plain text cannot turn into one.
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    return label;
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

QLabel* addTitle(QWidget* parent, const char* name, int left, int top, const QColor& colour) {
    QLabel* label = addLabel(parent, name, kTitle, left, top);
    label->setFont(titleFont());
    setTextColour(label, colour);
    label->adjustSize();
    return label;
}

// Looks like a link and is none: a click on it does nothing.
QLabel* addLinkLook(QWidget* parent, const char* name, const QString& text, int left, int top) {
    QLabel* label = addLabel(parent, name, text, left, top);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    setTextColour(label, Qt::blue);
    label->setCursor(Qt::PointingHandCursor);
    label->adjustSize();
    return label;
}

}  // namespace

QString BuildVersion() {
#ifdef TORQLYN_VERSION
    return QStringLiteral(TORQLYN_VERSION);
#else
    return {};
#endif
}

QString FourPartVersion(const QString& version) {
    const QString fallback = QStringLiteral("0");
    if (version.isEmpty())
        return fallback;
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() > kVersionParts)
        return fallback;
    QStringList numbers;
    for (const QString& part : parts) {
        // Only plain digits: toUInt would also take "+1" or " 1".
        bool ok = !part.isEmpty();
        for (QChar c : part) ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const uint value = ok ? part.toUInt(&ok) : 0;
        if (!ok || value > 0xFFFF)
            return fallback;
        numbers << QString::number(value);
    }
    while (numbers.size() < kVersionParts) numbers << QStringLiteral("0");
    return numbers.join(QLatin1Char('.'));
}

TfInfo::TfInfo(QWidget* parent, const QString& version)
    // Without CustomizeWindowHint the window manager decorates the window as
    // it likes, with minimise and maximise buttons; a fixed dialog frame has a
    // title and a close box only.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fInfo"));
    setWindowTitle(QStringLiteral("Info"));
    setModal(true);
    setFixedSize(179, 154);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xD1, 0x57));
    setPalette(pal);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);

    // Children are drawn in the order they are made: the two edge titles first,
    // the title itself last but one, so it covers them except for one pixel
    // above and to the left (#CFB64E) and below and to the right (#FFF8B3).
    Label7 = addTitle(this, "Label7", 10, 6, QColor(0xCF, 0xB6, 0x4E));
    Label1 = addTitle(this, "Label1", 12, 8, QColor(0xFF, 0xF8, 0xB3));
    Label2 = addLabel(this, "Label2", kMaker, 43, 48);
    Label2->adjustSize();
    Label3 = addLinkLook(this, "Label3", strWebAddress, 52, 80);
    Label4 = addLinkLook(this, "Label4", kMailAddress, 52, 96);
    labVersion =
        addLabel(this, "labVersion",
                 QStringLiteral("Version: ") + FourPartVersion(version) + QStringLiteral(" Beta"), 35, 32);
    labVersion->adjustSize();
    Label5 = addLabel(this, "Label5", kCountry, 69, 64);
    Label5->adjustSize();
    Label6 = addTitle(this, "Label6", 11, 7, QColor(0x33, 0x66, 0x99));

    dxButton1 = new QPushButton(QStringLiteral("OK"), this);
    dxButton1->setObjectName(QStringLiteral("dxButton1"));
    dxButton1->setGeometry(54, 120, 75, 25);
    dxButton1->setDefault(true);
    connect(dxButton1, &QPushButton::clicked, this, &TfInfo::FlatButton1Click);

    fInfo = this;
}

TfInfo::~TfInfo() {
    if (fInfo == this)
        fInfo = nullptr;
}

void TfInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        CentreOver(this, parentWidget());
}

void TfInfo::FlatButton1Click() {
    RunAction([this] { accept(); });
}
