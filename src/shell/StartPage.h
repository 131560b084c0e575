// The "Start" page: the log list of the latest initialisation on the left with
// the "Update" button and "Demo-Mode" box under it, the status overview on the
// right.
#pragma once

#include <QWidget>

struct TBitmapSet;
class QCheckBox;
class QPushButton;
class TLogList;
class TLogListBox;
class TStatusOverview;

class TStartPage : public QWidget {
    Q_OBJECT
  public:
    TStartPage(TLogList* logItems, const TBitmapSet& pictures, QWidget* parent = nullptr);

    TLogListBox* LogListBox = nullptr;
    TStatusOverview* StatusOverview = nullptr;
    QPushButton* NeuInitialisierenBtn = nullptr;
    QCheckBox* cbDemoMode = nullptr;

    static constexpr int kLogListWidth = 273;
    static constexpr int kLogListHeight = 371;
};
