/*
 * Presents a record file as rows around one current record, whose bytes sit in buffer_ until they
 * are posted. Rows are positions in records_, which maps them to record numbers in the file and
 * skips deleted ones. Moving or inserting first settles a pending record: it is posted when
 * modified and cancelled otherwise. Whatever changes the set of rows is announced by one signal
 * before and one after, and grid models depend on that pairing. Errors from the file layer pass on
 * to the caller.
 */
#include "records/DbfTable.h"

#include <QDir>
#include <algorithm>

#include "records/DbfErrors.h"
#include "records/DbfFieldCodec.h"

TDbfTable::TDbfTable(const QString& fileName, QObject* parent) : QObject(parent), fileName_(fileName) {}

TDbfTable::~TDbfTable() = default;

QString TDbfTable::filePath() const {
    return folder_.isEmpty() ? fileName_ : QDir(folder_).filePath(fileName_);
}

void TDbfTable::createFile(const QString& path, const TDbfFieldDefs& fields) {
    TDbfFile::create(path, fields);
}

void TDbfTable::open() {
    close();
    file_.open(filePath());
    // Sent only once the file has opened, so a failing open leaves no reset begun without its end.
    Q_EMIT aboutToReset();
    try {
        for (int record = 0; record < file_.recordCount(); ++record) {
            // With five records in the file and numbers 1 and 3 deleted, records_ becomes 0, 2, 4,
            // so row 1 stands for record 2.
            if (!file_.isDeleted(record))
                records_.append(record);
        }
        setCurrent(records_.isEmpty() ? -1 : 0);
    } catch (const EDbfError&) {
        // A file that cannot be read through stays closed, like a missing one,
        // and the grids are told that nothing changed.
        records_.clear();
        current_ = -1;
        buffer_.clear();
        file_.close();
        Q_EMIT resetDone();
        throw;
    }
    // The state is set before resetDone because listeners ask isActive() while they rebuild their
    // columns.
    state_ = State::Browse;
    bof_ = true;
    eof_ = records_.isEmpty();
    Q_EMIT resetDone();
    Q_EMIT stateChange();
    notify();
}

void TDbfTable::close() {
    if (!isActive())
        return;
    Q_EMIT aboutToReset();
    file_.close();
    records_.clear();
    current_ = -1;
    beforeInsert_ = -1;
    buffer_.clear();
    modified_ = false;
    bof_ = eof_ = true;
    state_ = State::Inactive;
    Q_EMIT resetDone();
    Q_EMIT stateChange();
}

int TDbfTable::fieldIndex(const QString& name) const {
    for (int i = 0; i < fieldCount(); ++i) {
        if (fieldDef(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TDbfField TDbfTable::fieldByName(const QString& name) {
    checkActive();
    const int index = fieldIndex(name);
    if (index < 0)
        throw EDbfError::fieldNotFound(label(), name);
    return {*this, index};
}

// A pending new record is not in records_, and current_ still points at the record left behind.
// With five stored records the new one is row 5.
int TDbfTable::currentRow() const {
    return state_ == State::Insert ? recordCount() : current_;
}

void TDbfTable::first() {
    checkActive();
    checkBrowseMode();
    setCurrent(records_.isEmpty() ? -1 : 0);
    bof_ = true;
    eof_ = records_.isEmpty();
    notify();
}

void TDbfTable::last() {
    checkActive();
    checkBrowseMode();
    setCurrent(recordCount() - 1);
    bof_ = records_.isEmpty();
    eof_ = true;
    notify();
}

void TDbfTable::next() {
    checkActive();
    checkBrowseMode();
    // On the last record nothing moves and only eof_ is set, which is what ends a loop over the
    // table. An empty table lands here too, with -1 + 1 >= 0.
    if (current_ + 1 >= recordCount()) {
        eof_ = true;
        return;
    }
    setCurrent(current_ + 1);
    bof_ = eof_ = false;
    notify();
}

void TDbfTable::prior() {
    checkActive();
    checkBrowseMode();
    if (current_ <= 0) {
        bof_ = true;
        return;
    }
    setCurrent(current_ - 1);
    bof_ = eof_ = false;
    notify();
}

void TDbfTable::moveTo(int row) {
    checkActive();
    if (row == currentRow())
        return;
    // A pending new record sits after the stored ones, so posting or dropping
    // it leaves the rows before it where they are.
    checkBrowseMode();
    // std::clamp requires bounds in order, and an empty table would give it 0 and -1.
    if (records_.isEmpty())
        return;
    setCurrent(std::clamp(row, 0, recordCount() - 1));
    bof_ = eof_ = false;
    notify();
}

void TDbfTable::insert() {
    checkWritable();
    checkBrowseMode();
    // Announced while the state is still the old one, since rowCount() grows by one as soon as it
    // becomes Insert.
    Q_EMIT rowAboutToBeInserted(recordCount());
    beforeInsert_ = current_;
    buffer_ = QByteArray(file_.recordLength(), ' ');
    modified_ = false;
    bof_ = eof_ = false;
    state_ = State::Insert;
    Q_EMIT rowInserted();
    Q_EMIT stateChange();
    notify();
}

void TDbfTable::edit() {
    checkWritable();
    if (isEditing())
        return;
    if (records_.isEmpty()) {
        insert();
        return;
    }
    modified_ = false;
    setState(State::Edit);
}

void TDbfTable::post() {
    checkActive();
    if (!isEditing())
        return;
    if (beforePost_)
        beforePost_(*this);
    // The hook gets the table itself and may have cancelled or posted the record, leaving nothing
    // to write.
    if (!isEditing())
        return;
    if (state_ == State::Insert) {
        // The file's count includes deleted records, so it is the number that appends. With seven
        // records, two of them deleted, the new one becomes record 7 at row 5. rowCount() is 6
        // before and after, so rowChanged is enough for the grids.
        const int record = file_.recordCount();
        file_.write(record, buffer_);
        records_.append(record);
        current_ = recordCount() - 1;
    } else {
        file_.write(records_.at(current_), buffer_);
    }
    modified_ = false;
    state_ = State::Browse;
    Q_EMIT rowChanged(current_);
    Q_EMIT stateChange();
    notify();
    if (afterPost_)
        afterPost_(*this);
}

void TDbfTable::cancel() {
    checkActive();
    if (state_ == State::Insert) {
        Q_EMIT rowAboutToBeRemoved(recordCount());
        state_ = State::Browse;
        setCurrent(std::min(beforeInsert_, recordCount() - 1));
        Q_EMIT rowRemoved();
    } else if (state_ == State::Edit) {
        state_ = State::Browse;
        loadCurrent();
        Q_EMIT rowChanged(current_);
    } else {
        return;
    }
    Q_EMIT stateChange();
    notify();
}

void TDbfTable::deleteRecord() {
    checkWritable();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (records_.isEmpty())
        throw EDbfError::emptyTable(label());
    // The file is marked first: if that throws, rows, buffer and state are still unchanged.
    file_.markDeleted(records_.at(current_));
    const int row = current_;
    Q_EMIT rowAboutToBeRemoved(row);
    records_.removeAt(row);
    // The following record takes over this row, or the previous one when the last was deleted.
    // Deleting row 4 of five gives min(4, 3) = 3 and sets eof_; deleting the only record gives -1
    // and sets both flags. Reloading the buffer also drops unposted edits.
    setCurrent(std::min(row, recordCount() - 1));
    const bool wasEditing = state_ == State::Edit;
    state_ = State::Browse;
    Q_EMIT rowRemoved();
    eof_ = records_.isEmpty() || row >= recordCount();
    bof_ = records_.isEmpty();
    if (wasEditing)
        Q_EMIT stateChange();
    notify();
}

void TDbfTable::enableControls() {
    if (disableCount_ == 0)
        return;
    if (--disableCount_ == 0 && isActive())
        Q_EMIT dataChange({});
}

QStringList TDbfTable::storedTexts(const QString& field) const {
    checkActive();
    const int index = fieldIndex(field);
    if (index < 0)
        throw EDbfError::fieldNotFound(label(), field);
    const TDbfFieldDef& def = fieldDef(index);
    QStringList texts;
    for (int record = 0; record < file_.recordCount(); ++record) {
        const QByteArray bytes = file_.read(record);
        texts.append(TDbfFieldCodec::toText(def, QByteArrayView(bytes).sliced(def.offset, def.width)));
    }
    return texts;
}

QString TDbfTable::text(int row, int field) const {
    if (!isActive() || row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return {};
    const TDbfFieldDef& def = fieldDef(field);
    // The buffer shows edits not yet posted. For a pending new record it is the only source, as
    // its row lies one past the end of records_.
    if (row == currentRow())
        return TDbfFieldCodec::toText(def, QByteArrayView(buffer_).sliced(def.offset, def.width));
    const QByteArray record = file_.read(records_.at(row));
    return TDbfFieldCodec::toText(def, QByteArrayView(record).sliced(def.offset, def.width));
}

QByteArray TDbfTable::fieldBytes(int field) const {
    checkActive();
    const TDbfFieldDef& def = fieldDef(field);
    return buffer_.mid(def.offset, def.width);
}

void TDbfTable::setFieldBytes(int field, const QByteArray& bytes) {
    checkActive();
    if (!isEditing())
        throw EDbfError::notEditing(label());
    const TDbfFieldDef& def = fieldDef(field);
    // The bytes must fill the field exactly, because replacing with another length would shift
    // every field behind it.
    Q_ASSERT(bytes.size() == def.width);
    buffer_.replace(def.offset, def.width, bytes);
    modified_ = true;
    Q_EMIT rowChanged(currentRow());
    notify(def.name);
}

void TDbfTable::checkActive() const {
    if (!isActive())
        throw EDbfError::notActive(label());
}

void TDbfTable::checkWritable() const {
    checkActive();
    file_.checkWritable();
}

void TDbfTable::checkBrowseMode() {
    if (!isEditing())
        return;
    // When post() throws, the caller's move is abandoned and the record stays pending.
    if (modified_)
        post();
    else
        cancel();
}

void TDbfTable::setCurrent(int index) {
    current_ = index;
    loadCurrent();
}

void TDbfTable::loadCurrent() {
    buffer_ = current_ >= 0 ? file_.read(records_.at(current_)) : QByteArray(file_.recordLength(), ' ');
    modified_ = false;
}

void TDbfTable::setState(State state) {
    if (state_ == state)
        return;
    state_ = state;
    Q_EMIT stateChange();
}

void TDbfTable::notify(const QString& field) {
    if (disableCount_ == 0)
        Q_EMIT dataChange(field);
}

QString TDbfTable::label() const {
    return fileName_.isEmpty() ? objectName() : fileName_;
}
