#include "DbfFile.h"

#include <shapefil.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "DbfErrors.h"

namespace {

// shapelib's own file hooks drop the results of fwrite and fflush; ours keep
// the first error so that a failed post is reported instead of passing as done.
struct CheckedFile {
    FILE* fp = nullptr;
    int error = 0;

    void fail() {
        if (error == 0)
            error = errno != 0 ? errno : EIO;
    }
};

thread_local QString lastLibraryMessage;
// shapelib also looks for a ".cpg" file beside the table, whose absence would
// overwrite errno: keep the error of the table file itself.
thread_local int lastOpenError = 0;

CheckedFile* checked(SAFile file) {
    return reinterpret_cast<CheckedFile*>(file);
}

SAFile hookOpen(const char* filename, const char* access) {
    FILE* fp = std::fopen(filename, access);
    if (fp == nullptr) {
        if (!QByteArray(filename).toLower().endsWith(".cpg"))
            lastOpenError = errno;
        return nullptr;
    }
    return reinterpret_cast<SAFile>(new CheckedFile{fp, 0});
}

SAOffset hookRead(void* p, SAOffset size, SAOffset count, SAFile file) {
    return std::fread(p, size, count, checked(file)->fp);
}

SAOffset hookWrite(void* p, SAOffset size, SAOffset count, SAFile file) {
    const SAOffset written = std::fwrite(p, size, count, checked(file)->fp);
    if (written != count)
        checked(file)->fail();
    return written;
}

SAOffset hookSeek(SAFile file, SAOffset offset, int whence) {
    if (fseeko(checked(file)->fp, static_cast<off_t>(offset), whence) != 0) {
        checked(file)->fail();
        return static_cast<SAOffset>(-1);
    }
    return 0;
}

SAOffset hookTell(SAFile file) {
    return static_cast<SAOffset>(ftello(checked(file)->fp));
}

int hookFlush(SAFile file) {
    const int result = std::fflush(checked(file)->fp);
    if (result != 0)
        checked(file)->fail();
    return result;
}

int hookClose(SAFile file) {
    CheckedFile* f = checked(file);
    const int result = std::fclose(f->fp);
    delete f;
    return result;
}

int hookRemove(const char* filename) {
    return std::remove(filename);
}

void hookError(const char* message) {
    lastLibraryMessage = QString::fromLocal8Bit(message).trimmed();
}

SAHooks makeHooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = hookOpen;
    hooks.FRead = hookRead;
    hooks.FWrite = hookWrite;
    hooks.FSeek = hookSeek;
    hooks.FTell = hookTell;
    hooks.FFlush = hookFlush;
    hooks.FClose = hookClose;
    hooks.Remove = hookRemove;
    hooks.Error = hookError;
    return hooks;
}

SAHooks* hooks() {
    static SAHooks instance = makeHooks();
    return &instance;
}

DBFHandle dbf(void* handle) {
    return static_cast<DBFHandle>(handle);
}

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString why(int error) {
    if (error != 0)
        return errorText(error);
    return lastLibraryMessage.isEmpty() ? QStringLiteral("not a dBase table") : lastLibraryMessage;
}

void stampToday(DBFHandle handle) {
    const QDate today = QDate::currentDate();
    DBFSetLastModifiedDate(handle, today.year() - 1900, today.month(), today.day());
}

// Language driver 3: Windows ANSI, code page 1252.
constexpr const char* kCodePage = "LDID/3";

}  // namespace

TDbfFile::~TDbfFile() {
    close();
}

void TDbfFile::create(const QString& path, const TDbfFieldDefs& fields) {
    const QByteArray name = QFile::encodeName(path);
    lastLibraryMessage.clear();
    lastOpenError = 0;
    DBFHandle handle = DBFCreateLL(name.constData(), kCodePage, hooks());
    if (handle == nullptr)
        throw EDbfError::cannotCreate(path, why(lastOpenError));
    stampToday(handle);
    for (const TDbfFieldDef& field : fields) {
        const QByteArray fieldName = field.name.toLatin1();
        // dBase keeps ten characters of a name; a longer one would be cut
        // into a different name without a word.
        if (fieldName.isEmpty() || fieldName.size() > XBASE_FLDNAME_LEN_WRITE ||
            DBFAddNativeFieldType(handle, fieldName.constData(), field.type, field.width, field.decimals) <
                0) {
            DBFClose(handle);
            throw EDbfError::cannotCreate(path, QStringLiteral("invalid field %1").arg(field.name));
        }
    }
    DBFUpdateHeader(handle);
    const int error = checked(handle->fp)->error;
    DBFClose(handle);
    if (error != 0)
        throw EDbfError::cannotCreate(path, errorText(error));
}

void TDbfFile::open(const QString& path) {
    close();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(absolute).isFile())
        throw EDbfError::fileNotFound(absolute);
    lastLibraryMessage.clear();
    lastOpenError = 0;
    DBFHandle handle = DBFOpenLL(QFile::encodeName(absolute).constData(), "rb+", hooks());
    if (handle == nullptr)
        throw EDbfError::cannotOpen(absolute, why(lastOpenError));
    stampToday(handle);

    TDbfFieldDefs fields;
    for (int i = 0; i < DBFGetFieldCount(handle); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(handle, i, name, &width, &decimals);
        fields.append({QString::fromLatin1(name), DBFGetNativeFieldType(handle, i), width, decimals,
                       handle->panFieldOffset[i]});
    }
    handle_ = handle;
    path_ = absolute;
    fields_ = fields;
    recordLength_ = handle->nRecordLength;
}

void TDbfFile::close() {
    if (handle_ == nullptr)
        return;
    DBFClose(dbf(handle_));
    handle_ = nullptr;
    fields_.clear();
    recordLength_ = 0;
}

int TDbfFile::recordCount() const {
    return handle_ != nullptr ? DBFGetRecordCount(dbf(handle_)) : 0;
}

bool TDbfFile::isDeleted(int record) const {
    return DBFIsRecordDeleted(dbf(handle_), record) != 0;
}

QByteArray TDbfFile::read(int record) const {
    lastLibraryMessage.clear();
    const char* tuple = DBFReadTuple(dbf(handle_), record);
    if (tuple == nullptr)
        throw EDbfError::cannotOpen(path_, why(checked(dbf(handle_)->fp)->error));
    return QByteArray(tuple, recordLength_);
}

void TDbfFile::write(int record, const QByteArray& bytes) {
    Q_ASSERT(bytes.size() == recordLength_);
    QByteArray copy = bytes;
    lastLibraryMessage.clear();
    checked(dbf(handle_)->fp)->error = 0;
    if (!DBFWriteTuple(dbf(handle_), record, copy.data()))
        throw EDbfError::writeFailed(path_, why(checked(dbf(handle_)->fp)->error));
    finishWrite();
}

void TDbfFile::markDeleted(int record) {
    lastLibraryMessage.clear();
    checked(dbf(handle_)->fp)->error = 0;
    if (!DBFMarkRecordDeleted(dbf(handle_), record, 1))
        throw EDbfError::writeFailed(path_, why(checked(dbf(handle_)->fp)->error));
    finishWrite();
}

// Writes the record shapelib holds, the record count in the header, and flushes.
void TDbfFile::finishWrite() {
    DBFUpdateHeader(dbf(handle_));
    const int error = checked(dbf(handle_)->fp)->error;
    if (error != 0)
        throw EDbfError::writeFailed(path_, errorText(error));
}
