// The "O2Sensors" page: this version reads no oxygen sensor test results and
// says so.
#pragma once

#include <QWidget>

class QLabel;

class TO2SensorsPage : public QWidget {
    Q_OBJECT
  public:
    explicit TO2SensorsPage(QWidget* parent = nullptr);

    QLabel* Notice = nullptr;
};
