// The delivered dtc-gb.dat read by the program's own loader: every code of
// our list must come out with its one description, and every code must be
// one the program can decode from a reply.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "j1979/ServiceObjects.h"
#include "j1979/TroubleCodes.h"

namespace {

std::vector<std::pair<QString, QString>> sourceEntries() {
    QFile file(QStringLiteral(TORQLYN_DTC_SOURCE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::pair<QString, QString>> entries;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().chopped(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const auto fields = line.split('\t');
        EXPECT_EQ(fields.size(), 2) << line.constData();
        if (fields.size() == 2)
            entries.emplace_back(QString::fromLatin1(fields[0]), QString::fromLatin1(fields[1]));
    }
    return entries;
}

class ProgramLoader : public ::testing::Test {
  protected:
    void SetUp() override { CreateServiceObjects(); }
    void TearDown() override { ReleaseServiceObjects(); }
};

TEST_F(ProgramLoader, FindsEveryCodeWithItsDescription) {
    LoadTroubleCodeFile(QStringLiteral(TORQLYN_DTC_FILE));
    const auto entries = sourceEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(TroubleCodeTexts->size(), static_cast<qsizetype>(entries.size()));
    for (const auto& [code, text] : entries)
        EXPECT_EQ(TroubleCodeDescriptions(code), QStringList{text}) << code.toStdString();
}

TEST_F(ProgramLoader, EveryCodeCanArriveFromAnEcu) {
    const QString digits = QStringLiteral("0123456789ABCDEF");
    for (const auto& [code, text] : sourceEntries()) {
        // Some first digit of the two code bytes must decode to this code.
        int ways = 0;
        for (const QChar first : digits) ways += DecodeDtc(first + code.mid(2)) == code ? 1 : 0;
        EXPECT_EQ(ways, 1) << code.toStdString();
    }
}

}  // namespace
