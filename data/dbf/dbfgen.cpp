// Writes the dBase tables delivered beside the program: options.dbf (the
// customer counter at 1), customer.dbf and dtchead.dbf (empty) and
// dtcmain.dbf (our trouble code list).
// Usage: torqlyn_dbfgen <dtc-codes.tsv> <output folder>

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <functional>
#include <iostream>
#include <vector>

#include "data/DtcList.h"
#include "records/DbfErrors.h"
#include "records/DbfTable.h"
#include "records/TableLayouts.h"

namespace {

// Written under a temporary name and renamed, so that a failed run never
// leaves a half-written table that looks up to date.
void writeTable(const QString& folder, const QString& fileName, const TDbfFieldDefs& fields,
                const std::function<void(TDbfTable&)>& fill) {
    const QString target = QDir(folder).filePath(fileName);
    const QString temp = QDir(folder).filePath(fileName.section(QLatin1Char('.'), 0, 0) + ".tmp.dbf");
    try {
        TDbfTable::createFile(temp, fields);
        TDbfTable table(temp);
        table.open();
        fill(table);
    } catch (const EDbfError&) {
        QFile::remove(temp);
        throw;
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        throw EDbfError::writeFailed(target, QStringLiteral("cannot replace it"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: torqlyn_dbfgen <dtc-codes.tsv> <output folder>\n";
        return 2;
    }
    // The same reading and the same refusals as the description file, so the
    // table never holds an entry the file would not.
    std::vector<DtcList::Entry> codes;
    if (!DtcList::read(argv[1], codes, std::cerr))
        return 1;
    const QString folder = QFile::decodeName(argv[2]);
    if (!QDir().mkpath(folder)) {
        std::cerr << argv[2] << ": cannot create the folder\n";
        return 1;
    }
    try {
        writeTable(folder, TTableLayouts::kOptionsFile, TTableLayouts::options(), [](TDbfTable& t) {
            t.insert();
            t.fieldByName(QStringLiteral("CUSTOMERNR")).setAsInteger(1);
            t.post();
        });
        writeTable(folder, TTableLayouts::kCustomerFile, TTableLayouts::customer(), [](TDbfTable&) {});
        writeTable(folder, TTableLayouts::kDTCHeadFile, TTableLayouts::dtcHead(), [](TDbfTable&) {});
        writeTable(folder, TTableLayouts::kDTCMainFile, TTableLayouts::dtcMain(), [&codes](TDbfTable& t) {
            // The list is printable ASCII, the same bytes in Windows-1252.
            for (const DtcList::Entry& code : codes) {
                t.insert();
                t.fieldByName(QStringLiteral("CODE")).setAsString(QString::fromLatin1(code.code));
                t.fieldByName(QStringLiteral("DESCRIPTIO"))
                    .setAsString(QString::fromLatin1(code.description));
                t.post();
            }
        });
    } catch (const EDbfError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
