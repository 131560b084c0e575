// The four tables the program keeps beside itself: file names and the fields
// the delivered files are made with.
#pragma once

#include <QString>

#include "records/DbfFieldDef.h"

class TDbfTable;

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

// A table of one of the four files opened: raises EDbfError naming the file
// when it lacks a field the program uses or holds it with another type (a
// foreign table under the name), and closes it first, so that the pages find
// it as a table that did not open. Tables the program does not use pass.
void requireLayout(TDbfTable& table);

}  // namespace TTableLayouts
