// The "FreezeFrames" page: the trouble code that caused the freeze frame, its
// description and the values stored with it (service $02, frame 0). Only the
// initialisation fills it.
#pragma once

#include <QWidget>

#include "j1979/CodeList.h"
#include "j1979/FreezeFrame.h"

struct TBitmapSet;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;

class TFreezeFramesPage : public QWidget {
    Q_OBJECT
  public:
    explicit TFreezeFramesPage(const TBitmapSet& pictures, QWidget* parent = nullptr);

    void SetColumnHeads();
    // One request for the code, then one per supported, listed PID $02 to $20.
    void FillFreezeFrames();
    // The frame shown is not the car's now (the codes were cleared, or the
    // initialisation stopped before the frame): the page is emptied and says
    // "not read (why)" until the next fill.
    void MarkNotRead(const QString& why);
    // After the unit system changed: the values read show again in the
    // units in use, from the metric values kept of the read.
    void ShowUnits();
    // The outcome of the last code read of FillFreezeFrames.
    TCodeList LastCode = TCodeList::Of({});

    QSpinBox* FlatSpinEditInteger1 = nullptr;
    QListWidget* listboxDTCFreezeFrames = nullptr;
    QPlainTextEdit* memoDTCDescriptionFreezeFrames = nullptr;
    QTableWidget* gridFreezeFrames = nullptr;

    // Column widths of the grid: PID, sensor, value, unit.
    static constexpr int kColumnWidths[] = {27, 278, 105, 74};
    static constexpr int kRowHeight = 17;

  private:
    // Writes the values' rows into the grid, each in the units in use.
    void ShowValues();
    // What the last fill read, its metric values with it.
    QList<TFreezeFrameValue> values_;
};
