// One .dbf file opened through shapelib: whole records in and out, every write
// checked and handed to the operating system before the call returns, so a
// program killed right after a post loses nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "records/DbfFieldDef.h"

class TDbfFile {
  public:
    TDbfFile() = default;
    ~TDbfFile();
    TDbfFile(const TDbfFile&) = delete;
    TDbfFile& operator=(const TDbfFile&) = delete;

    // Writes an empty table with these fields (replacing any file there).
    // Texts are marked as Windows-1252 in the header.
    static void create(const QString& path, const TDbfFieldDefs& fields);

    // Records a killed append left uncounted are counted first (see
    // DbfFile.cpp), so that this layer and other readers see the same records.
    // A file the system lets us only read (marked read-only, on a read-only
    // medium, no write permission) is opened for reading: it can be browsed,
    // and every write is refused, naming the file, before anything is touched.
    // What stands at path and is no regular file (a directory, a device, a
    // FIFO, a link to one) is refused naming it ("customer.dbf is a
    // directory"); a link to another user's file is opened only for reading.
    // A file that ends inside a record its header counts is opened for reading
    // with the whole records before it. A field 0 wide is no table of ours.
    void open(const QString& path);
    // What the last open repaired (with where the copy of the file as it was
    // went) or why it opened the file only for reading; for the log and the user.
    const QStringList& notes() const { return notes_; }
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    bool isReadOnly() const { return readOnly_; }
    // Throws the write error for a file opened only for reading.
    void checkWritable() const;
    const QString& path() const { return path_; }

    const TDbfFieldDefs& fields() const { return fields_; }
    int recordLength() const { return recordLength_; }
    // Every record in the file, also those marked deleted.
    int recordCount() const;
    bool isDeleted(int record) const;

    // The record's bytes, starting with its deletion flag.
    QByteArray read(int record) const;
    // record == recordCount() appends a record.
    void write(int record, const QByteArray& bytes);
    void markDeleted(int record);

  private:
    void checkOpen() const;
    void appendRecord(int record, const QByteArray& bytes);
    void finishWrite(int recordsBefore);
    [[noreturn]] void failWrite(int recordsBefore, const QString& why);

    void* handle_ = nullptr;  // DBFHandle; shapefil.h stays out of this header
    QString path_;
    TDbfFieldDefs fields_;
    int recordLength_ = 0;
    bool readOnly_ = false;
    QString readOnlyWhy_;
    QStringList notes_;
};
