// The "Start" page: the log list of the latest initialisation on the left, the
// status overview on the right, and the "Update" button and "Demo-Mode" box
// under them.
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
};
