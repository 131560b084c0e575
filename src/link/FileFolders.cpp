#include "link/FileFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <stdexcept>

#include "link/ActivityLog.h"

namespace {

// Whether files can be made in folder: tried, since neither the permission
// bits nor the owner tell about a file system mounted read-only.
bool canWriteIn(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".torqlyn-write-probe-XXXXXX")));
    return probe.open();
}

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

}  // namespace

QString TFilesFolder::Note() const {
    if (!UserFolder || CopiedTables.isEmpty())
        return {};
    if (Installed)
        return QStringLiteral(
                   " - The program's delivered files are in %1, which is not written: the log, the "
                   "tables and saved terminal logs are kept in %2 (tables copied there: %3)")
            .arg(QDir::toNativeSeparators(ProgramFolder), QDir::toNativeSeparators(Path),
                 CopiedTables.join(QStringLiteral(", ")));
    return QStringLiteral(
               " - The program folder %1 cannot be written: the log, the tables and saved terminal "
               "logs are kept in %2 (tables copied there: %3)")
        .arg(QDir::toNativeSeparators(ProgramFolder), QDir::toNativeSeparators(Path),
             CopiedTables.join(QStringLiteral(", ")));
}

QString UserFilesFolder() {
    // Not the application's own location: the window and the companion have
    // names of their own but share their files, as they share their settings.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base.isEmpty() ? QDir::homePath() : base).filePath(QStringLiteral("Vandrel/OBDTorqlyn"));
}

TFilesFolder PrepareFilesFolder(const QString& programFolder, const QString& userFolder, bool installed) {
    TFilesFolder folder;
    folder.ProgramFolder = programFolder;
    folder.Installed = installed;
    const QDir program(programFolder);
    const QString programData = program.filePath(QStringLiteral("data"));
    const bool portable =
        !installed && canWriteIn(programFolder) && (!QDir(programData).exists() || canWriteIn(programData));
    if (portable) {
        folder.Path = programFolder;
        return folder;
    }
    folder.UserFolder = true;
    folder.Path = userFolder;
    const QDir user(userFolder);
    if (!QDir().mkpath(user.filePath(QStringLiteral("data"))))
        fail(QStringLiteral("Create: cannot create the folder \"%1\" for the program's files")
                 .arg(QDir::toNativeSeparators(user.filePath(QStringLiteral("data")))));
    // Only what is missing: the user's tables are the ones the program edits
    // from then on, the delivered ones stay as they were delivered.
    for (const QString& table : QDir(programData).entryList({QStringLiteral("*.dbf")}, QDir::Files)) {
        const QString to = user.filePath(QStringLiteral("data/") + table);
        if (QFile::exists(to))
            continue;
        QFile from(QDir(programData).filePath(table));
        if (!from.copy(to))
            fail(QStringLiteral("Create: cannot copy \"%1\" to \"%2\": %3")
                     .arg(QDir::toNativeSeparators(from.fileName()), QDir::toNativeSeparators(to),
                          from.errorString()));
        // A copy keeps the install's read-only mode.
        QFile::setPermissions(to, QFile::permissions(to) | QFile::ReadOwner | QFile::WriteOwner);
        folder.CopiedTables << table;
    }
    return folder;
}

const TFilesFolder& FilesFolder() {
    static const TFilesFolder folder =
        PrepareFilesFolder(ProgramFolder(), UserFilesFolder(), InstalledLayout());
    return folder;
}
