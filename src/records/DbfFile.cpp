#include "records/DbfFile.h"

#include <shapefil.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "records/DbfErrors.h"
#include "text/FileKinds.h"

namespace {

// shapelib's own file hooks drop the results of fwrite and fflush; ours keep
// the first error so that a failed post is reported instead of passing as done.
// After an error nothing more goes through: shapelib carries on with the header
// after a failed seek and would write a header it never read.
struct CheckedFile {
    FILE* fp = nullptr;
    int error = 0;

    void fail(int why) {
        if (error == 0)
            error = why;
    }
    // errno may still hold an earlier, unrelated failure unless the stream
    // itself reports one.
    void failStream() { fail(std::ferror(fp) && errno != 0 ? errno : EIO); }
};

// Not an errno: a read that found the end of the file before the record the
// header counts.
constexpr int kEndsEarly = -1;

// The byte after the last record; readers stop at it.
constexpr char kEndOfFile = 0x1a;

thread_local QString lastLibraryMessage;
// shapelib also looks for a ".cpg" file beside the table, whose absence would
// overwrite errno: keep the error of the table file itself.
thread_local int lastOpenError = 0;

CheckedFile* Checked(SAFile file) {
    return reinterpret_cast<CheckedFile*>(file);
}

SAFile HookOpen(const char* filename, const char* access) {
    FILE* fp = std::fopen(filename, access);
    if (fp == nullptr) {
        // The first failure is the one to report: shapelib goes on to try the
        // name with ".DBF", which does not exist, and to a code page file,
        // which need not.
        if (lastOpenError == 0 && !QByteArray(filename).toLower().endsWith(".cpg"))
            lastOpenError = errno;
        return nullptr;
    }
    return reinterpret_cast<SAFile>(new CheckedFile{fp, 0});
}

SAOffset HookRead(void* p, SAOffset size, SAOffset count, SAFile file) {
    CheckedFile* f = Checked(file);
    if (f->error != 0)
        return 0;
    const SAOffset read = std::fread(p, size, count, f->fp);
    // A short read leaves shapelib with a buffer it did not fill.
    if (read != count) {
        if (std::ferror(f->fp))
            f->failStream();
        else
            f->fail(kEndsEarly);
    }
    return read;
}

SAOffset HookWrite(void* p, SAOffset size, SAOffset count, SAFile file) {
    CheckedFile* f = Checked(file);
    if (f->error != 0)
        return 0;
    const SAOffset written = std::fwrite(p, size, count, f->fp);
    if (written != count || std::ferror(f->fp))
        f->failStream();
    return written;
}

// The 64-bit seek and tell of each platform's C library, in this one place:
// MSVC's has no fseeko/ftello and no off_t.
#ifdef _MSC_VER
using FileOffset = __int64;
int SeekFile(FILE* fp, FileOffset offset, int whence) {
    return _fseeki64(fp, offset, whence);
}
FileOffset TellFile(FILE* fp) {
    return _ftelli64(fp);
}
#else
using FileOffset = off_t;
int SeekFile(FILE* fp, FileOffset offset, int whence) {
    return fseeko(fp, offset, whence);
}
FileOffset TellFile(FILE* fp) {
    return ftello(fp);
}
#endif

// A seek writes out what the stream buffered; glibc may report that failure
// only through the stream's error flag.
SAOffset HookSeek(SAFile file, SAOffset offset, int whence) {
    CheckedFile* f = Checked(file);
    if (f->error != 0)
        return static_cast<SAOffset>(-1);
    if (SeekFile(f->fp, static_cast<FileOffset>(offset), whence) != 0) {
        f->fail(errno != 0 ? errno : EIO);
        return static_cast<SAOffset>(-1);
    }
    if (std::ferror(f->fp)) {
        f->failStream();
        return static_cast<SAOffset>(-1);
    }
    return 0;
}

SAOffset HookTell(SAFile file) {
    return static_cast<SAOffset>(TellFile(Checked(file)->fp));
}

int HookFlush(SAFile file) {
    CheckedFile* f = Checked(file);
    if (f->error != 0)
        return -1;
    const int result = std::fflush(f->fp);
    if (result != 0 || std::ferror(f->fp))
        f->failStream();
    return result;
}

int HookClose(SAFile file) {
    CheckedFile* f = Checked(file);
    const int result = std::fclose(f->fp);
    delete f;
    return result;
}

int HookRemove(const char* filename) {
    return std::remove(filename);
}

void HookError(const char* message) {
    lastLibraryMessage = QString::fromLocal8Bit(message).trimmed();
}

SAHooks MakeHooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = HookOpen;
    hooks.FRead = HookRead;
    hooks.FWrite = HookWrite;
    hooks.FSeek = HookSeek;
    hooks.FTell = HookTell;
    hooks.FFlush = HookFlush;
    hooks.FClose = HookClose;
    hooks.Remove = HookRemove;
    hooks.Error = HookError;
    return hooks;
}

SAHooks* Hooks() {
    static SAHooks instance = MakeHooks();
    return &instance;
}

DBFHandle Dbf(void* handle) {
    return static_cast<DBFHandle>(handle);
}

QString ErrorText(int error) {
    if (error == kEndsEarly)
        return QStringLiteral("the file ends before its last record");
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Why(int error) {
    if (error != 0)
        return ErrorText(error);
    return lastLibraryMessage.isEmpty() ? QStringLiteral("not a dBase table") : lastLibraryMessage;
}

// The errors of an open for writing that an open for reading may not meet.
bool RefusesWrites(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

quint32 LittleEndian(const QByteArray& bytes, int offset, int size) {
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
}

bool IsDeletionFlag(char c) {
    return c == ' ' || c == '*';
}

// At most this many bytes of what a repair takes away are named in its note.
constexpr qsizetype kNamedBytes = 48;

QString BytesText(const QByteArray& bytes) {
    QString text = QString::fromLatin1(bytes.left(kNamedBytes).toHex(' ').toUpper());
    if (bytes.size() > kNamedBytes)
        text += QStringLiteral(" ...");
    return text;
}

QString RecordsText(qint64 n) {
    return n == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(n);
}

// A copy of the table as it is, beside it, before a repair changes it:
// "customer.dbf.bak-20270104-130512". Empty when none could be made (why
// then says so).
QString KeepCopy(const QString& path, QString& why) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = path + QStringLiteral(".bak-") + stamp;
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = path + QStringLiteral(".bak-%1-%2").arg(stamp).arg(n);
    QFile from(path);
    if (!from.copy(copy)) {
        why = from.errorString();
        return {};
    }
    return copy;
}

// What the open found about the file before shapelib reads it.
struct TOpenCheck {
    QStringList notes;
    // The header counts records the file does not hold whole: the whole ones
    // are read, nothing is written.
    qint64 wholeRecords = -1;
    bool readOnly = false;
    QString readOnlyWhy;
};

// An append (TDbfFile::appendRecord) leaves the new record hidden behind an end
// mark until all of it is written, then shows it, then counts it in the
// header. A program killed between the last two steps leaves a whole record
// that readers going by the end of the file (dbfread, among others) list and
// the header does not count: we would not show it and would overwrite it with
// the next append. Such whole records are counted here, so that every reader
// sees the same table. Bytes after an end mark are no record for anybody and
// stay; a record cut short without one (left by a program that writes the
// record in one go) is taken away. Each repair keeps a copy of the file as it
// was and says what it changed. Files that end where their header says are
// not touched. A file that ends before its header's last record (cut by a
// copy, a full disk) is read up to its last whole record and not written: no
// repair can tell what the rest held.
TOpenCheck CheckRecords(const QString& path, bool mayWrite) {
    TOpenCheck check;
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    const bool writable = mayWrite && file.open(QIODevice::ReadWrite);
    if (!writable && !file.open(QIODevice::ReadOnly))
        return check;  // the open that follows reports why
    const QByteArray header = file.read(32);
    if (header.size() < 32)
        return check;
    const qint64 counted = LittleEndian(header, 4, 4);
    const qint64 headerLength = LittleEndian(header, 8, 2);
    const qint64 recordLength = LittleEndian(header, 10, 2);
    const qint64 size = file.size();
    const qint64 end = headerLength + counted * recordLength;
    if (recordLength < 1 || headerLength < 32 || size < headerLength)
        return check;
    if (size < end) {
        const qint64 whole = (size - headerLength) / recordLength;
        check.wholeRecords = whole;
        check.readOnly = true;
        check.readOnlyWhy = QStringLiteral(
            "the file is damaged (it ends inside a record) and opened only for "
            "reading");
        const qint64 part = size - headerLength - whole * recordLength;
        const QString cut = part > 0 ? QStringLiteral("the file ends %1 bytes into record %2")
                                           .arg(QString::number(part), QString::number(whole + 1))
                                     : QStringLiteral("the file ends after record %1").arg(whole);
        check.notes << QStringLiteral(
                           "%1 is damaged: its header counts %2, %3. The %4 before that are shown; "
                           "the table is opened only for reading and left as it is.")
                           .arg(name, RecordsText(counted), cut, RecordsText(whole));
        return check;
    }
    if (size == end || !file.seek(end))
        return check;
    const QByteArray tail = file.read(size - end);
    qint64 whole = 0;
    while ((whole + 1) * recordLength <= tail.size() && IsDeletionFlag(tail.at(whole * recordLength)))
        ++whole;
    const qint64 rest = whole * recordLength;
    const bool cutShort = rest < tail.size() && IsDeletionFlag(tail.at(rest));
    if (whole == 0 && !cutShort)
        return check;  // the end mark, or bytes of another program's making
    if (!writable) {
        check.notes << QStringLiteral(
                           "%1 holds what a killed program left after its %2, and cannot be put "
                           "right while it can only be read: it is read as its header counts it.")
                           .arg(name, RecordsText(counted));
        return check;
    }
    QString why;
    const QString copy = KeepCopy(path, why);
    if (copy.isEmpty()) {
        check.readOnly = true;
        check.readOnlyWhy = QStringLiteral("it needs a repair, and no copy of it could be made");
        check.notes << QStringLiteral(
                           "%1 needs a repair, and no copy of it could be made (%2): it is opened "
                           "only for reading, as its header counts it, and left as it is.")
                           .arg(name, why);
        return check;
    }
    QStringList done;
    if (whole > 0)
        done << QStringLiteral("%1 after the %2 its header counted, whole, now counted")
                    .arg(RecordsText(whole), QString::number(counted));
    if (cutShort) {
        const QByteArray cut = tail.mid(rest);
        done << QStringLiteral("a record cut short after them (%1 of its %2 bytes) taken away: %3")
                    .arg(cut.size())
                    .arg(recordLength)
                    .arg(BytesText(cut));
        file.resize(end + rest);
        file.seek(end + rest);
        file.write(&kEndOfFile, 1);
    }
    if (whole > 0) {
        const quint32 count = static_cast<quint32>(counted + whole);
        const char bytes[4] = {static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF),
                               static_cast<char>((count >> 16) & 0xFF),
                               static_cast<char>((count >> 24) & 0xFF)};
        file.seek(4);
        file.write(bytes, 4);
    }
    file.flush();
    check.notes << QStringLiteral("%1 was repaired: %2. The table as it was is kept in %3.")
                       .arg(name, done.join(QStringLiteral("; ")), QDir::toNativeSeparators(copy));
    return check;
}

void StampToday(DBFHandle handle) {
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
    DBFHandle handle = DBFCreateLL(name.constData(), kCodePage, Hooks());
    if (handle == nullptr)
        throw EDbfError::cannotCreate(path, Why(lastOpenError));
    StampToday(handle);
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
    const int error = Checked(handle->fp)->error;
    DBFClose(handle);
    if (error != 0)
        throw EDbfError::cannotCreate(path, ErrorText(error));
}

void TDbfFile::open(const QString& path) {
    close();
    notes_.clear();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const FileKinds::TPathKind kind = FileKinds::classify(absolute);
    if (!kind.link && kind.kind == FileKinds::TKind::Missing)
        throw EDbfError::fileNotFound(absolute);
    // A directory, a device or a FIFO is no table, and opening a FIFO would
    // wait for a writer: the message says what is there.
    if (kind.kind != FileKinds::TKind::Regular)
        throw EDbfError::cannotOpen(absolute, FileKinds::refusal(absolute));
    // A link to somebody else's file is read, never written or repaired
    // there.
    const QString refusal = FileKinds::refusal(absolute);
    if (!refusal.isEmpty())
        notes_ << refusal + QStringLiteral(": it is opened only for reading.");
    TOpenCheck check = CheckRecords(absolute, refusal.isEmpty());
    notes_ << check.notes;
    lastLibraryMessage.clear();
    lastOpenError = 0;
    const QByteArray name = QFile::encodeName(absolute);
    bool readOnly = !refusal.isEmpty() || check.readOnly;
    DBFHandle handle = readOnly ? nullptr : DBFOpenLL(name.constData(), "rb+", Hooks());
    if (!readOnly && handle == nullptr && RefusesWrites(lastOpenError)) {
        // What cannot be changed can still be looked at; if it cannot be read
        // either, the second attempt says why.
        lastOpenError = 0;
        readOnly = true;
    }
    if (readOnly && handle == nullptr)
        handle = DBFOpenLL(name.constData(), "rb", Hooks());
    if (handle == nullptr)
        throw EDbfError::cannotOpen(absolute, Why(lastOpenError));
    if (!readOnly)
        StampToday(handle);
    if (check.wholeRecords >= 0 && check.wholeRecords < handle->nRecords)
        handle->nRecords = static_cast<int>(check.wholeRecords);

    TDbfFieldDefs fields;
    for (int i = 0; i < DBFGetFieldCount(handle); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(handle, i, name, &width, &decimals);
        // A field 0 wide holds nothing, and shapelib's offsets after it are
        // no longer those of other readers.
        if (width < 1) {
            DBFClose(handle);
            throw EDbfError::unusableLayout(
                absolute, QStringLiteral("its field %1 is 0 wide").arg(QString::fromLatin1(name)));
        }
        fields.append({QString::fromLatin1(name), DBFGetNativeFieldType(handle, i), width, decimals,
                       handle->panFieldOffset[i]});
    }
    handle_ = handle;
    path_ = absolute;
    fields_ = fields;
    recordLength_ = handle->nRecordLength;
    readOnly_ = readOnly;
    readOnlyWhy_ = !check.readOnlyWhy.isEmpty() ? check.readOnlyWhy
                   : !refusal.isEmpty()         ? refusal
                                                : QStringLiteral("the file is read-only");
}

void TDbfFile::checkWritable() const {
    if (readOnly_)
        throw EDbfError::writeFailed(path_, readOnlyWhy_);
}

void TDbfFile::close() {
    if (handle_ == nullptr)
        return;
    DBFClose(Dbf(handle_));
    handle_ = nullptr;
    fields_.clear();
    recordLength_ = 0;
    readOnly_ = false;
}

int TDbfFile::recordCount() const {
    return handle_ != nullptr ? DBFGetRecordCount(Dbf(handle_)) : 0;
}

bool TDbfFile::isDeleted(int record) const {
    checkOpen();
    // shapelib answers "not deleted" for a record it could not read.
    const bool deleted = DBFIsRecordDeleted(Dbf(handle_), record) != 0;
    if (const int error = Checked(Dbf(handle_)->fp)->error; error != 0)
        throw EDbfError::readFailed(path_, ErrorText(error));
    return deleted;
}

void TDbfFile::checkOpen() const {
    if (handle_ == nullptr)
        throw EDbfError::cannotOpen(path_, QStringLiteral("the file is closed"));
}

QByteArray TDbfFile::read(int record) const {
    checkOpen();
    lastLibraryMessage.clear();
    const char* tuple = DBFReadTuple(Dbf(handle_), record);
    if (tuple == nullptr)
        throw EDbfError::readFailed(path_, Why(Checked(Dbf(handle_)->fp)->error));
    return QByteArray(tuple, recordLength_);
}

void TDbfFile::write(int record, const QByteArray& bytes) {
    checkOpen();
    checkWritable();
    Q_ASSERT(bytes.size() == recordLength_);
    QByteArray copy = bytes;
    const int recordsBefore = recordCount();
    lastLibraryMessage.clear();
    if (!DBFWriteTuple(Dbf(handle_), record, copy.data()))
        failWrite(recordsBefore, Why(Checked(Dbf(handle_)->fp)->error));
    if (record == recordsBefore)
        appendRecord(record, bytes);
    finishWrite(recordsBefore);
}

// shapelib writes a new record and the end mark after it in one go, and a
// write may land in part: the stream hands a record longer than its buffer
// to the system in pieces, and the kernel ends a write between two pages of
// the file when the process is killed. Readers that go by the end of the file
// would then list the part as a record. So the record goes in hidden: first
// its bytes with an end mark in place of its deletion flag (whatever part of
// them lands, a reader stops at the mark, which is the first byte written),
// then the flag alone (one byte lands whole or not at all), then, in
// finishWrite, the count in the header.
void TDbfFile::appendRecord(int record, const QByteArray& bytes) {
    DBFHandle handle = Dbf(handle_);
    const SAOffset offset = static_cast<SAOffset>(handle->nHeaderLength) +
                            static_cast<SAOffset>(record) * static_cast<SAOffset>(recordLength_);
    QByteArray hidden = bytes;
    hidden[0] = kEndOfFile;
    hidden.append(kEndOfFile);
    QByteArray flag = bytes.first(1);
    SAFile fp = handle->fp;
    HookSeek(fp, offset, SEEK_SET);
    HookWrite(hidden.data(), 1, static_cast<SAOffset>(hidden.size()), fp);
    HookFlush(fp);
    HookSeek(fp, offset, SEEK_SET);
    HookWrite(flag.data(), 1, 1, fp);
    HookFlush(fp);
    // The record is in the file as shapelib holds it: it is not to write it
    // again. After a failed step every further call is refused, and
    // finishWrite reports it.
    handle->bCurrentRecordModified = 0;
}

void TDbfFile::markDeleted(int record) {
    checkOpen();
    checkWritable();
    const int recordsBefore = recordCount();
    lastLibraryMessage.clear();
    if (!DBFMarkRecordDeleted(Dbf(handle_), record, 1))
        failWrite(recordsBefore, Why(Checked(Dbf(handle_)->fp)->error));
    finishWrite(recordsBefore);
}

// Writes the record shapelib holds, the record count in the header, and flushes.
void TDbfFile::finishWrite(int recordsBefore) {
    DBFUpdateHeader(Dbf(handle_));
    const int error = Checked(Dbf(handle_)->fp)->error;
    if (error != 0)
        failWrite(recordsBefore, ErrorText(error));
}

// shapelib has already counted an appended record and holds the unwritten one;
// the stream may hold it too. Reopen, so that the table continues from what the
// file really holds and a retry appends at the right place.
void TDbfFile::failWrite(int recordsBefore, const QString& why) {
    DBFHandle handle = Dbf(handle_);
    handle->bCurrentRecordModified = 0;
    handle->bUpdated = 0;
    handle->nRecords = recordsBefore;
    const QString path = path_;
    close();
    try {
        open(path);
    } catch (const EDbfError&) {
        // Left closed; the write error below is the one to report.
    }
    throw EDbfError::writeFailed(path, why);
}
