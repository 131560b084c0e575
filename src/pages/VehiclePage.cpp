#include "pages/VehiclePage.h"

TVehiclePage::TVehiclePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Vehicle"));
}
