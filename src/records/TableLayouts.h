// The four tables the program keeps beside itself: file names and the fields
// the delivered files are made with.
#pragma once

#include <QString>

#include "records/DbfFieldDef.h"

namespace TTableLayouts {

inline const QString kOptionsFile = QStringLiteral("options.dbf");
inline const QString kCustomerFile = QStringLiteral("customer.dbf");
inline const QString kDTCHeadFile = QStringLiteral("dtchead.dbf");
inline const QString kDTCMainFile = QStringLiteral("dtcmain.dbf");

// A trouble code is five characters (P0133); the descriptions we write stay
// within 100.
constexpr int kCodeWidth = 5;
constexpr int kDescriptionWidth = 100;

// CUSTOMERNR: the number the next new customer gets.
TDbfFieldDefs options();
// NAME, CUST_NR, DATE.
TDbfFieldDefs customer();
// No part of the program reads or writes it; it is opened with the others
// and delivered empty with a name field.
TDbfFieldDefs dtcHead();
// CODE, DESCRIPTIO.
TDbfFieldDefs dtcMain();

}  // namespace TTableLayouts
