// Writes to a damaged table: any bytes as a table file, opened, then a script
// of what the pages do to it (insert, edit, write a field as text or number,
// post, cancel, delete, move) and the table opened again. A table error
// (EDbfError) is the answer to a bad file or a refused write; a crash, another
// exception, a read-only table whose file changed, or a table that does not
// open again as the program left it (another record count, another text in a
// field) is a finding.
//
// Input: the first byte is the length of the script that follows it; the rest
// is the table file.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzScratch.h"
#include "records/DbfErrors.h"
#include "records/DbfField.h"
#include "records/DbfTable.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

template <typename F>
void TableErrorsOnly(F&& f) {
    try {
        f();
    } catch (const EDbfError&) {
    }
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every field of every record as the grid shows it.
QStringList Texts(const TDbfTable& table) {
    QStringList texts;
    for (int row = 0; row < table.recordCount(); ++row)
        for (int i = 0; i < table.fieldCount(); ++i) texts << table.text(row, i);
    return texts;
}

class TScript {
  public:
    TScript(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    QString text() {
        const std::size_t length = next() % 24;
        QByteArray bytes;
        for (std::size_t i = 0; i < length && !done(); ++i) bytes.append(static_cast<char>(next()));
        return QString::fromLatin1(bytes);
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void Play(TDbfTable& table, TScript& script) {
    while (!script.done()) {
        const std::uint8_t op = script.next();
        const int fields = table.fieldCount();
        TableErrorsOnly([&] {
            switch (op % 9) {
                case 0:
                    table.insert();
                    break;
                case 1:
                    table.edit();
                    break;
                case 2:
                case 3:
                    if (fields > 0 && table.isEditing()) {
                        TDbfField field(table, script.next() % fields);
                        if (op % 9 == 2)
                            field.setAsString(script.text());
                        else
                            field.setAsInteger(static_cast<int>(static_cast<std::int8_t>(script.next())) *
                                               1000);
                    }
                    break;
                case 4:
                    table.post();
                    break;
                case 5:
                    table.cancel();
                    break;
                case 6:
                    table.deleteRecord();
                    break;
                case 7:
                    table.moveTo(script.next() % (table.rowCount() + 1));
                    break;
                default:
                    table.next();
                    break;
            }
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFuzzScratch scratch;
    if (size == 0)
        return 0;
    const std::size_t scriptSize = data[0] < size - 1 ? data[0] : size - 1;
    TScript script(data + 1, scriptSize);
    const QString path =
        scratch.write(QStringLiteral("damaged.dbf"), reinterpret_cast<const char*>(data + 1 + scriptSize),
                      size - 1 - scriptSize);
    {
        TDbfTable table(path);
        bool opened = false;
        TableErrorsOnly([&] {
            table.open();
            opened = true;
        });
        if (opened) {
            const bool readOnly = table.isReadOnly();
            const QByteArray before = readOnly ? Contents(path) : QByteArray();
            Play(table, script);
            // A pending record is dropped: what is stored is what the table shows.
            TableErrorsOnly([&] { table.cancel(); });
            const int records = table.recordCount();
            const QStringList texts = Texts(table);
            table.close();
            if (readOnly) {
                Check(Contents(path) == before, "a read-only table is left as it was");
            } else {
                TDbfTable again(path);
                TableErrorsOnly([&] { again.open(); });
                Check(again.isActive(), "a table the program wrote opens again");
                Check(again.recordCount() == records, "the records written are there");
                Check(Texts(again) == texts, "the fields read as they were written");
            }
        }
    }
    // A repair keeps a copy of the file as it was; millions of them would
    // fill the disk.
    const QDir folder(scratch.folder());
    for (const QString& copy : folder.entryList({QStringLiteral("damaged.dbf*")}, QDir::Files))
        QFile::remove(folder.filePath(copy));
    return 0;
}
