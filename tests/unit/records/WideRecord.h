// A table whose every record is longer than a page of the system's file cache,
// so that every append writes across a page boundary and a kill often lands
// inside the write of a record: the kernel may then stop the write between two
// pages. Shared by the kill test and the worker it kills.
#pragma once

#include <QString>

#include "records/DbfFieldDef.h"

namespace TWideRecord {

inline const QString kFile = QStringLiteral("wide.dbf");
inline const QString kNumberField = QStringLiteral("NR");
constexpr int kTextFields = 20;
constexpr int kTextWidth = 250;

inline QString textField(int index) {
    return QStringLiteral("TEXT%1").arg(index);
}

inline TDbfFieldDefs fields() {
    TDbfFieldDefs fields{TDbfFieldDef::integer(kNumberField, 10)};
    for (int i = 0; i < kTextFields; ++i) fields.append(TDbfFieldDef::character(textField(i), kTextWidth));
    return fields;
}

// Says whose it is from its first byte to its last, so that a record made of
// parts of two writes shows.
inline QString text(int number, int field) {
    const QString head = QStringLiteral("%1.%2:").arg(number).arg(field);
    return head + QString(kTextWidth - head.size(), QLatin1Char('a' + (number + field) % 26));
}

}  // namespace TWideRecord
