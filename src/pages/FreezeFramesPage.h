// The "FreezeFrames" page: the trouble code that caused the freeze frame and
// the values stored with it (service $02, frame 0).
#pragma once

#include <QWidget>

class QListWidget;
class QPlainTextEdit;
class QTableWidget;

class TFreezeFramesPage : public QWidget {
    Q_OBJECT
  public:
    explicit TFreezeFramesPage(QWidget* parent = nullptr);

    void SetColumnHeads();
    // One request for the code, then one per supported, listed PID $02 to $20.
    void FillFreezeFrames();

    QListWidget* listboxDTCFreezeFrames = nullptr;
    QPlainTextEdit* memoDTCDescriptionFreezeFrames = nullptr;
    QTableWidget* gridFreezeFrames = nullptr;
};
