// What stands at the path of one of the program's own files (the settings
// file, the log, a table) before the program reads or writes it: a regular
// file, or a directory, a device, a FIFO, or a link to somewhere else.
// Writing through a link replaces or "repairs" whatever it points at, and
// opening a FIFO waits for a writer that never comes, so each user of a file
// asks here first and refuses, naming what is there.
#pragma once

#include <QString>

namespace FileKinds {

enum class TKind { Missing, Regular, Directory, Device, Fifo, Socket, Other };

struct TPathKind {
    TKind kind = TKind::Missing;  // of the path itself, or of a link's target
    bool link = false;
    QString target;            // a link's target, absolute; empty for no link
    bool ownedByUser = false;  // the file (a link's target) belongs to the user running the program
};

TPathKind classify(const QString& path);

// "a directory", "a device", "a FIFO (named pipe)", ...
QString kindName(TKind kind);

// Why the program must not use the file at path as one of its own; empty when
// it may (a regular file, a link to a regular file of the user's, or nothing
// there yet). The text begins with the file's name:
// "customer.dbf is a directory", "OBDTorqlyn.ini is a link to /dev/null, a device".
QString refusal(const QString& path);

}  // namespace FileKinds
