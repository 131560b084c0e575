// Reads a .dbf file with Debian's python3-dbfread, a reader that shares no
// code with ours, so that what our layer writes is checked by a second opinion.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

struct TReadBack {
    bool ok = false;
    QString error;        // why it did not read, with the reader's output
    QString encoding;     // as the reader took it from the header
    QJsonArray fields;    // [name, type, length, decimals] each
    QJsonArray records;   // the live records, each an object by field name
    int deleted = 0;      // records marked deleted
    int headerCount = 0;  // the record count in the header, deleted ones included
};

TReadBack readWithDbfread(const QString& path);
