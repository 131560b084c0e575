// A program killed right after "Save" on the Customer page, or in the middle
// of the next Add and Save, keeps every customer whose Save had returned, with
// the number the page showed, and the numbers given are never given again.
// The files are read back by python3-dbfread after each kill.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <random>
#include <set>

#include "DbfReadBack.h"
#include "TableFixture.h"
#include "records/DbfTable.h"
#include "records/TableLayouts.h"

namespace {

struct TSaved {
    int number = 0;
    QString name;
};

// "saved N NAME" lines of the probe.
QList<TSaved> SavedLines(const QByteArray& out) {
    QList<TSaved> saved;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.startsWith("saved "))
            continue;
        const QString text = QString::fromUtf8(line.mid(6));
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        saved.append({text.left(blank).toInt(), text.mid(blank + 1)});
    }
    return saved;
}

TEST(CustomerSaveKillTest, AKillAfterSaveLosesNoCustomerAndGivesNoNumberTwice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    CreateDeliveredTables(dir.path());
    const QString optionsPath = folder.filePath(TTableLayouts::kOptionsFile);
    const QString customerPath = folder.filePath(TTableLayouts::kCustomerFile);

    std::mt19937 random(7);
    QMap<int, QString> acknowledged;  // number -> name, of every Save that returned
    constexpr int kRuns = 24;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        // Every other run stops after its saves and idles until the kill; the
        // others go on saving, so the kill lands inside a later Add or Save.
        const int saves = 1 + static_cast<int>(random() % 3);
        const bool idleAtKill = run % 2 == 0;
        QProcess probe;
        probe.start(QStringLiteral(TORQLYN_CUSTOMER_SAVE_PROBE),
                    {dir.path(), QStringLiteral("Run %1").arg(run), QString::number(idleAtKill ? saves : 0)});
        ASSERT_TRUE(probe.waitForStarted());
        QByteArray out;
        while (SavedLines(out).size() < saves && probe.state() == QProcess::Running) {
            probe.waitForReadyRead(30000);
            out += probe.readAllStandardOutput();
        }
        // A probe that ended by itself (a box) has nothing left to kill; its
        // exit status and standard error below say why it ended.
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            ASSERT_TRUE(probe.waitForFinished(30000)) << probe.errorString().toStdString();
        }
        ASSERT_EQ(probe.exitStatus(), QProcess::CrashExit) << probe.readAllStandardError().toStdString();
        out += probe.readAllStandardOutput();
        const QList<TSaved> saved = SavedLines(out);
        ASSERT_GE(saved.size(), saves);
        for (const TSaved& s : saved) {
            EXPECT_FALSE(acknowledged.contains(s.number))
                << "number " << s.number << " given to " << acknowledged.value(s.number).toStdString()
                << " and again to " << s.name.toStdString();
            acknowledged.insert(s.number, s.name);
        }

        const TReadBack customers = readWithDbfread(customerPath);
        ASSERT_TRUE(customers.ok) << customers.error.toStdString();
        QMap<int, QString> onDisk;
        for (const auto& value : customers.records) {
            const QJsonObject r = value.toObject();
            const int number = r.value(QStringLiteral("CUST_NR")).toInt();
            EXPECT_FALSE(onDisk.contains(number)) << "number " << number << " twice in the file";
            onDisk.insert(number, r.value(QStringLiteral("NAME")).toString());
        }
        for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it)
            EXPECT_EQ(onDisk.value(it.key()), it.value()) << "customer " << it.key() << " was saved";
        // The counter may stay one behind a customer the kill cut off from it;
        // the numbering steps over that one.
        const TReadBack options = readWithDbfread(optionsPath);
        ASSERT_TRUE(options.ok) << options.error.toStdString();
        ASSERT_EQ(options.records.size(), 1);
        const int counter = options.records.at(0).toObject().value(QStringLiteral("CUSTOMERNR")).toInt();
        ASSERT_FALSE(onDisk.isEmpty());
        EXPECT_GE(counter, onDisk.lastKey());
        if (HasFailure())
            break;
    }
}

}  // namespace
