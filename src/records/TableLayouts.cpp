#include "records/TableLayouts.h"

namespace TTableLayouts {

TDbfFieldDefs options() {
    return {TDbfFieldDef::integer(QStringLiteral("CUSTOMERNR"), 10)};
}

TDbfFieldDefs customer() {
    return {TDbfFieldDef::character(QStringLiteral("NAME"), 60),
            TDbfFieldDef::integer(QStringLiteral("CUST_NR"), 10), TDbfFieldDef::date(QStringLiteral("DATE"))};
}

TDbfFieldDefs dtcHead() {
    return {TDbfFieldDef::character(QStringLiteral("NAME"), 40)};
}

TDbfFieldDefs dtcMain() {
    return {TDbfFieldDef::character(QStringLiteral("CODE"), kCodeWidth),
            TDbfFieldDef::character(QStringLiteral("DESCRIPTIO"), kDescriptionWidth)};
}

}  // namespace TTableLayouts
