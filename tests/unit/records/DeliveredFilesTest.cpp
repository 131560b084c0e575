// The generator of the delivered tables, on a small stand-in code list, and
// the files the build delivered beside the program, read by dbfread.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "DbfReadBack.h"
#include "records/DataTables.h"
#include "records/TableLayouts.h"

namespace {

struct Code {
    QString code;
    QString description;
};

// The code list as the generators are meant to take it: CODE<TAB>description,
// '#' lines and empty lines skipped.
QList<Code> ParseCodes(const QByteArray& content) {
    QList<Code> codes;
    for (QString line : QString::fromUtf8(content).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        codes.append({line.left(tab), line.mid(tab + 1)});
    }
    return codes;
}

int RunGenerator(const QString& source, const QString& folder, QString* errors = nullptr) {
    QProcess generator;
    generator.start(QStringLiteral(TORQLYN_DBFGEN), {source, folder});
    if (!generator.waitForFinished(120000))
        return -1;
    if (errors)
        *errors = QString::fromLocal8Bit(generator.readAllStandardError());
    return generator.exitStatus() == QProcess::NormalExit ? generator.exitCode() : -1;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
}

QJsonArray FieldsOf(const TDbfFieldDefs& defs) {
    QJsonArray fields;
    for (const TDbfFieldDef& def : defs)
        fields.append(QJsonArray{def.name, QString(QChar::fromLatin1(def.type)), def.width, def.decimals});
    return fields;
}

// What every delivered set must hold: the layouts, one counter record at 1,
// no customers, and the code list in its order.
void ExpectDelivered(const QString& folder, const QList<Code>& codes) {
    const QDir dir(folder);
    const TReadBack options = readWithDbfread(dir.filePath(TTableLayouts::kOptionsFile));
    ASSERT_TRUE(options.ok) << options.error.toStdString();
    EXPECT_EQ(options.fields, FieldsOf(TTableLayouts::options()));
    ASSERT_EQ(options.records.size(), 1);
    EXPECT_EQ(options.records.at(0).toObject().value(QStringLiteral("CUSTOMERNR")).toInt(), 1);

    for (const auto& [file, layout] : {std::pair{TTableLayouts::kCustomerFile, TTableLayouts::customer()},
                                       std::pair{TTableLayouts::kDTCHeadFile, TTableLayouts::dtcHead()}}) {
        const TReadBack empty = readWithDbfread(dir.filePath(file));
        ASSERT_TRUE(empty.ok) << empty.error.toStdString();
        EXPECT_EQ(empty.fields, FieldsOf(layout)) << file.toStdString();
        EXPECT_EQ(empty.headerCount, 0) << file.toStdString();
    }

    const TReadBack main = readWithDbfread(dir.filePath(TTableLayouts::kDTCMainFile));
    ASSERT_TRUE(main.ok) << main.error.toStdString();
    EXPECT_EQ(main.encoding, QStringLiteral("cp1252"));
    EXPECT_EQ(main.fields, FieldsOf(TTableLayouts::dtcMain()));
    ASSERT_EQ(main.records.size(), codes.size());
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QJsonObject record = main.records.at(i).toObject();
        EXPECT_EQ(record.value(QStringLiteral("CODE")).toString(), codes.at(i).code);
        EXPECT_EQ(record.value(QStringLiteral("DESCRIPTIO")).toString(), codes.at(i).description);
    }
}

TEST(DbfGeneratorTest, WritesTheFourTablesFromACodeList) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray standIn =
        "# stand-in code list\n"
        "P0133\tO2 Sensor Circuit Slow Response (Bank 1 Sensor 1)\n"
        "\n"
        "P0300\tRandom/Multiple Cylinder Misfire Detected\r\n"
        "U0100\tLost Communication With ECM/PCM \"A\"\n";
    const QString source = WriteFile(dir, QStringLiteral("codes.tsv"), standIn);
    const QString out = dir.filePath(QStringLiteral("data"));
    QString errors;
    ASSERT_EQ(RunGenerator(source, out, &errors), 0) << errors.toStdString();
    ExpectDelivered(out, ParseCodes(standIn));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 4) << "no temporary files left behind";
}

TEST(DbfGeneratorTest, RefusesACodeListItCannotStoreFaithfully) {
    // The last four pass a table field but not the description file's rules:
    // the table may hold nothing the file refuses.
    const QByteArray cases[] = {
        "P0133 no tab here\n",
        "P01330\ttoo long a code\n",
        "P0133\t" + QByteArray(101, 'x') + "\n",
        "P0133\tPolish \xc5\x81\xc3\xb3"
        "d\xc5\xba\n",
        "P0133\t\n",
        "P0133\tOne\nP0133\tTwice\n",
        "p0133\tLower-case code\n",
        "P0133\tTrailing blank \n",
        "P0133\tTemperatur in \xc2\xb0"
        "C\n",
    };
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.toStdString());
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("data"));
        EXPECT_EQ(RunGenerator(WriteFile(dir, QStringLiteral("codes.tsv"), content), out), 1);
        EXPECT_FALSE(QFile::exists(QDir(out).filePath(TTableLayouts::kDTCMainFile)));
    }
}

TEST(DeliveredFilesTest, TheBuildDeliveredTheTablesBesideTheProgram) {
    QFile source(QStringLiteral(TORQLYN_DTC_SOURCE));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << TORQLYN_DTC_SOURCE;
    ExpectDelivered(QStringLiteral(TORQLYN_DBF_DIR), ParseCodes(source.readAll()));
}

TEST(DeliveredFilesTest, StartUpOpensTheDeliveredTables) {
    // On copies: opening must not be what changes the delivered files.
    QTemporaryDir dir;
    for (const QString& file : {TTableLayouts::kOptionsFile, TTableLayouts::kCustomerFile,
                                TTableLayouts::kDTCHeadFile, TTableLayouts::kDTCMainFile})
        ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(TORQLYN_DBF_DIR)).filePath(file), dir.filePath(file)));
    TDataTables tables;
    tables.open(dir.path());
    // No move is needed before this read: after opening, the first record is current.
    EXPECT_EQ(tables.tOptions.fieldByName(QStringLiteral("CUSTOMERNR")).asInteger(), 1);
    EXPECT_TRUE(tables.tCustomer.isEmpty());
    EXPECT_GT(tables.tDTCMain.recordCount(), 0);
    EXPECT_EQ(tables.tDTCMain.fieldByName(QStringLiteral("CODE")).asString().size(), 5);
}

}  // namespace
