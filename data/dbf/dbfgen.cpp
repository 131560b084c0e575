// Writes the dBase tables delivered beside the program: options.dbf (the
// customer counter at 1), customer.dbf and dtchead.dbf (empty) and
// dtcmain.dbf (our trouble code list).
// Usage: torqlyn_dbfgen <dtc-codes.tsv> <output folder>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <iostream>

#include "DbfCodec.h"
#include "DbfErrors.h"
#include "DbfTable.h"
#include "TableLayouts.h"

namespace {

struct Code {
    QString code;
    QString description;
};

bool fail(const QString& where, const QString& what) {
    std::cerr << qPrintable(where) << ": " << qPrintable(what) << '\n';
    return false;
}

bool checkText(const QString& where, const QString& what, const QString& text, int width) {
    if (text.isEmpty())
        return fail(where, "empty " + what);
    if (!TDbfCodec::canEncode(text))
        return fail(where, what + " has characters Windows-1252 cannot hold");
    if (TDbfCodec::encode(text).size() > width)
        return fail(where, QStringLiteral("%1 longer than %2 characters").arg(what).arg(width));
    return true;
}

// One code a line, CODE<TAB>description, UTF-8; '#' starts a comment line.
bool readCodes(const QString& path, QList<Code>& codes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(path, file.errorString());
    QString content = QString::fromUtf8(file.readAll());
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    bool ok = true;
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = QStringLiteral("%1:%2").arg(path).arg(i + 1);
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            ok = fail(where, "no TAB between code and description");
            continue;
        }
        const Code code{line.left(tab), line.mid(tab + 1)};
        ok = checkText(where, "code", code.code, TTableLayouts::kCodeWidth) && ok;
        ok = checkText(where, "description", code.description, TTableLayouts::kDescriptionWidth) && ok;
        codes.append(code);
    }
    return ok;
}

// Written under a temporary name and renamed, so that a failed run never
// leaves a half-written table that looks up to date.
void writeTable(const QString& folder, const QString& fileName, const TDbfFieldDefs& fields,
                const std::function<void(TDbfTable&)>& fill) {
    const QString target = QDir(folder).filePath(fileName);
    const QString temp = QDir(folder).filePath(fileName.section(QLatin1Char('.'), 0, 0) + ".tmp.dbf");
    TDbfTable::createFile(temp, fields);
    {
        TDbfTable table(temp);
        table.open();
        fill(table);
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
    const QString source = QFile::decodeName(argv[1]);
    const QString folder = QFile::decodeName(argv[2]);
    QList<Code> codes;
    if (!readCodes(source, codes))
        return 1;
    if (!QDir().mkpath(folder)) {
        fail(folder, "cannot create the folder");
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
            for (const Code& code : codes) {
                t.insert();
                t.fieldByName(QStringLiteral("CODE")).setAsString(code.code);
                t.fieldByName(QStringLiteral("DESCRIPTIO")).setAsString(code.description);
                t.post();
            }
        });
    } catch (const EDbfError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
