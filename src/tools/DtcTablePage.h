// The "DTC's" page: the trouble code table "dtcmain.dbf" for browsing, one row
// per code with its description, under a strip with the code table's language
// box and "Open" (which change nothing: there is one table).
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class TDbGrid;
class TDbfTable;

class TDtcTablePage : public QWidget {
    Q_OBJECT
  public:
    explicit TDtcTablePage(TDbfTable& codes, QWidget* parent = nullptr);

    QLabel* Label16 = nullptr;
    QComboBox* FlatComboBox3 = nullptr;
    QPushButton* dxButton6 = nullptr;
    TDbGrid* DBGrid3 = nullptr;
};
