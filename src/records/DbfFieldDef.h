// The layout of one dBase field: name, type, width and decimals, and where it
// sits in a record.
#pragma once

#include <QList>
#include <QString>

struct TDbfFieldDef {
    QString name;
    // The type letter as the file has it; files of other programs may hold
    // types we only read as text ('L', 'F', ...).
    char type = 'C';
    int width = 0;
    int decimals = 0;
    // Byte offset inside the record; 0 is the deletion flag, so fields start at 1.
    int offset = 0;

    static TDbfFieldDef character(const QString& name, int width) { return {name, 'C', width, 0, 0}; }
    static TDbfFieldDef integer(const QString& name, int width) { return {name, 'N', width, 0, 0}; }
    static TDbfFieldDef date(const QString& name) { return {name, 'D', 8, 0, 0}; }
};

using TDbfFieldDefs = QList<TDbfFieldDef>;
