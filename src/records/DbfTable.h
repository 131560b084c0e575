// A dBase table as a data set: a current record, browsing, editing and
// inserting with post and cancel, a before-post hook, field access by name
// and change notifications for the controls that show it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "records/DbfField.h"
#include "records/DbfFieldDef.h"
#include "records/DbfFile.h"

class TDbfTable : public QObject {
    Q_OBJECT
  public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Hook = std::function<void(TDbfTable&)>;

    explicit TDbfTable(const QString& fileName = {}, QObject* parent = nullptr);
    ~TDbfTable() override;

    // The file is folder + "/" + file name.
    void setFolder(const QString& folder) { folder_ = folder; }
    const QString& folder() const { return folder_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }
    const QString& fileName() const { return fileName_; }
    QString filePath() const;

    // Writes an empty table file with these fields (replacing any file there).
    static void createFile(const QString& path, const TDbfFieldDefs& fields);

    // Opening an open table closes it first. A missing file throws EDbfError
    // "Open: file not found: "<full path>"."
    void open();
    // Drops a pending record.
    void close();
    bool isActive() const { return state_ != State::Inactive; }
    // Open on a file that can only be read: Insert, Edit and Delete are refused
    // with the file's write error, so no record is left pending that cannot
    // be stored.
    bool isReadOnly() const { return file_.isReadOnly(); }
    // What the last open repaired or why it opened the file only for reading
    // (TDbfFile::notes); empty for a table that opened as it was.
    const QStringList& openNotes() const { return file_.notes(); }
    // Throws what Insert, Edit and Delete would: a closed table, a read-only file.
    void checkWritable() const;
    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }

    int fieldCount() const { return file_.fields().size(); }
    const TDbfFieldDef& fieldDef(int index) const { return file_.fields().at(index); }
    int fieldIndex(const QString& name) const;  // -1 when there is none
    TDbfField fieldByName(const QString& name);

    // Stored records, without those marked deleted and without a pending new one.
    int recordCount() const { return static_cast<int>(records_.size()); }
    bool isEmpty() const { return records_.isEmpty() && state_ != State::Insert; }
    // Rows a grid shows: the stored records in file order and, while
    // inserting, the new record after them.
    int rowCount() const { return recordCount() + (state_ == State::Insert ? 1 : 0); }
    // The row of the current record; -1 when there is none.
    int currentRow() const;
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }

    // Moving posts a pending record when one of its fields was written and
    // drops it otherwise.
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);

    // A new empty current record.
    void insert();
    // Starts editing the current record; on an empty table it inserts instead.
    void edit();
    // Runs the before-post hook, then writes the record to the file at once.
    // When the hook or the write fails the record stays pending.
    void post();
    void cancel();
    // Deletes the current record (a pending new one is only dropped).
    void deleteRecord();

    void setBeforePost(Hook hook) { beforePost_ = std::move(hook); }
    // Runs once the record is in the file and the controls were told; what it
    // raises still reaches the caller of post(), the record stays saved.
    void setAfterPost(Hook hook) { afterPost_ = std::move(hook); }

    // Suspend and resume dataChange; counted when nested. Resuming announces
    // the whole record once, as something may have changed meanwhile.
    void disableControls() { ++disableCount_; }
    void enableControls();

    // The field's text in every record of the file, those marked deleted
    // included, in file order; for rules that must not reuse what a deleted
    // record held.
    QStringList storedTexts(const QString& field) const;

    // For grids: a field of any row as text, without moving there.
    QString text(int row, int field) const;

    // Used by TDbfField: the current record's field bytes, and writing them.
    QByteArray fieldBytes(int field) const;
    void setFieldBytes(int field, const QByteArray& bytes);

  Q_SIGNALS:
    // The current record changed: opened, moved, inserted, cancelled, posted,
    // deleted (field empty), or one field of it was written (its name).
    // Not sent while controls are disabled.
    void dataChange(const QString& field);
    void stateChange();

    // The rows a grid shows. Never suspended, so that a model stays in step.
    void aboutToReset();
    void resetDone();
    void rowAboutToBeInserted(int row);
    void rowInserted();
    void rowAboutToBeRemoved(int row);
    void rowRemoved();
    void rowChanged(int row);

  private:
    void checkActive() const;
    // Posts or drops a pending record before a move.
    void checkBrowseMode();
    void setCurrent(int index);
    void loadCurrent();
    void setState(State state);
    void notify(const QString& field = {});
    QString label() const;

    QString folder_;
    QString fileName_;
    TDbfFile file_;
    State state_ = State::Inactive;
    // Record numbers in the file of the records not marked deleted.
    QVector<int> records_;
    int current_ = -1;  // index into records_
    int beforeInsert_ = -1;
    QByteArray buffer_;  // the current record's bytes, edits included
    bool modified_ = false;
    bool bof_ = true;
    bool eof_ = true;
    int disableCount_ = 0;
    Hook beforePost_;
    Hook afterPost_;
};
