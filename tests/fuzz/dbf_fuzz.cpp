// The dBase reader: any bytes as a table file, opened and every field of every
// record read as text, integer and date, the way the pages and the customer
// numbering read them. A table error (EDbfError) is the answer to a bad file;
// a crash, another exception or a table that claims more records than the file
// can hold is a finding.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzScratch.h"
#include "records/DbfErrors.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFuzzScratch scratch;
    const QString path = scratch.write(QStringLiteral("fuzz.dbf"), reinterpret_cast<const char*>(data), size);
    TDbfTable table(path);
    TableErrorsOnly([&] {
        table.open();
        const qint64 bytes = QFileInfo(path).size();
        // Each record is one byte at least, its deletion flag.
        Check(table.recordCount() <= bytes, "no more records than the file holds");
        for (table.first(); !table.eof(); table.next()) {
            for (int i = 0; i < table.fieldCount(); ++i) {
                TDbfField field = table.fieldByName(table.fieldDef(i).name);
                TableErrorsOnly([&] { field.asString(); });
                TableErrorsOnly([&] { field.asInteger(); });
                TableErrorsOnly([&] { field.asDate(); });
                TableErrorsOnly([&] { table.text(table.currentRow(), i); });
            }
        }
    });
    // A repair keeps a copy of the file as it was; millions of them would
    // fill the disk.
    table.close();
    const QDir folder(scratch.folder());
    for (const QString& copy : folder.entryList({QStringLiteral("fuzz.dbf.bak-*")}, QDir::Files))
        QFile::remove(folder.filePath(copy));
    return 0;
}
