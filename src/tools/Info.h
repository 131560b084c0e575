// The information window TfInfo: the program's title drawn with an edge, its
// version and the maker's lines, shown modally by the tool bar's info button.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The version the build stamped into the program ("0.1.0"), or empty when the
// build gave none.
QString BuildVersion();

// The four-part text "a.b.c.d" of a version of up to four dot-separated parts,
// each 0 to 65535 (missing parts are 0: "0.1.0" gives "0.1.0.0"); "0" for an
// empty version or one that does not read as such.
QString FourPartVersion(const QString& version);

// The maker's web address, in this window and in the main window's status bar.
inline const QString strWebAddress = QStringLiteral("www.torqlyn.example");

class TfInfo : public QDialog {
    Q_OBJECT
  public:
    // version: the program's version as the build gives it; read only here,
    // not each time the window is shown.
    explicit TfInfo(QWidget* parent = nullptr, const QString& version = BuildVersion());
    ~TfInfo() override;

    // In the order they are drawn, each later one on top.
    QLabel* Label7 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* labVersion = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* dxButton1 = nullptr;

  public Q_SLOTS:
    void FlatButton1Click();

  protected:
    void showEvent(QShowEvent* event) override;
};

// The information window of the running program; nullptr while there is none.
extern TfInfo* fInfo;
