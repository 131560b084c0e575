// The "Vehicle" page: kept in the navigation for vehicle data; empty in this
// version.
#pragma once

#include <QWidget>

class TVehiclePage : public QWidget {
    Q_OBJECT
  public:
    explicit TVehiclePage(QWidget* parent = nullptr);
};
