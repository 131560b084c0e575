// Where the program keeps the files it writes (the log, the tables, saved
// terminal logs): beside itself when its folder can be written, as a portable
// folder is; otherwise, as under /opt for a user who cannot write there, and
// always for an install (/usr/bin with its files in /usr/share/torqlyn), in the
// user's data folder, with the delivered tables copied there on first use.
#pragma once

#include <QString>
#include <QStringList>

struct TFilesFolder {
    QString Path;           // where the log and the folder "data" go
    QString ProgramFolder;  // where the delivered files are ("dtc-gb.dat", the pristine tables)
    bool UserFolder = false;
    bool Installed = false;  // ProgramFolder is an install's data folder
    // The delivered tables this run copied into Path/data because they were
    // not there yet (first use of the user's folder).
    QStringList CopiedTables;

    // The log line that says so, once, when tables were copied; empty otherwise.
    QString Note() const;
};

// The user's own folder for the program's files (on Linux
// ~/.local/share/Vandrel/OBDTorqlyn), the same for both programs.
QString UserFilesFolder();

// Decides for these folders and prepares the one chosen: created, and in the
// user's folder every delivered table (programFolder/data/*.dbf) that is not
// there yet copied in, writable. An installed programFolder is never chosen,
// even where it could be written (root): it belongs to the package, which must
// remove cleanly. Raises std::runtime_error when the user's folder cannot be
// made or a table not copied.
TFilesFolder PrepareFilesFolder(const QString& programFolder, const QString& userFolder,
                                bool installed = false);
// The same for the running program, decided once and kept for the run.
const TFilesFolder& FilesFolder();
