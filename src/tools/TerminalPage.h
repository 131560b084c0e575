// The "Terminal" page: above, the number converter (binary, decimal and hex
// rows and the 32 bit boxes); below, a user definable ELM command and requests
// built from a mode and a PID, with their history, which can be saved as text.
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "widgets/SaveDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TTerminalPage : public QWidget {
    Q_OBJECT
  public:
    explicit TTerminalPage(QWidget* parent = nullptr);

    // Number converter: "Bin to ->", "Integer to ->", "Hex to ->"
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* FlatEdit4 = nullptr;
    QLineEdit* FlatEdit7 = nullptr;
    QLineEdit* FlatEdit6 = nullptr;
    QLineEdit* FlatEdit5 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit4 = nullptr;
    // Under each input: why its text is no number of the row; hidden while it is one.
    QLabel* Edit1Error = nullptr;
    QLabel* FlatEdit7Error = nullptr;
    QLabel* Edit3Error = nullptr;
    // "Byte 1-4": cb1 to cb32, that is Boxes[0] to Boxes[31]
    QGroupBox* FlatGroupBox6 = nullptr;
    std::array<QCheckBox*, 32> Boxes{};

    // "User definable ELM command"
    QGroupBox* FlatGroupBox7 = nullptr;
    QLineEdit* FlatEdit1 = nullptr;
    QLineEdit* FlatEdit2 = nullptr;
    QPushButton* dxButton2 = nullptr;
    // Requests by mode and PID, and the history
    QWidget* FlatPanel10 = nullptr;
    QComboBox* FlatComboBox1 = nullptr;
    QComboBox* FlatComboBox2 = nullptr;
    QLineEdit* FlatEdit3 = nullptr;
    QPushButton* dxButton3 = nullptr;
    QPushButton* dxButton5 = nullptr;
    QPushButton* dxButton4 = nullptr;
    QPlainTextEdit* FlatMemo1 = nullptr;
    TSaveDialog SaveDialog1;

    // The folder the save dialog starts in: the program's own folder unless the
    // window runs from another one.
    QString StartFolder;
    // The moment the stamp of a saved file's name is taken from.
    std::function<QDateTime()> Clock = &QDateTime::currentDateTime;

    // The key filters: Key is the typed character; a null character discards it.
    void Edit1KeyPress(QChar& Key);
    void FlatEdit7KeyPress(QChar& Key);
    void Edit3KeyPress(QChar& Key);

  public Q_SLOTS:
    void Edit1Change();
    void FlatEdit7Change();
    void Edit3Change();
    void SendenClick();
    void FlatButton1Click();
    void FlatSpeedButton2Click();
    void FlatSpeedButton1Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* BuildConverter();
    QWidget* BuildBoxes();
    QWidget* BuildUserCommand();
    QWidget* BuildRequestPanel();
};
