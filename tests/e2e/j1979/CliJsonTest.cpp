// torqlyn-cli --json through the real port against the simulator: each
// command's object parsed as a script would parse it, what failed as a state
// with its reason and exit status 1, and the exit statuses of usage errors.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "sim/Simulator.h"
#include "support/ProgramRun.h"

namespace {

using TObjects = QList<QJsonObject>;

struct TCase {
    const char* name;
    const char* fault;  // "" none
    QStringList args;
    int exitCode;
    int lines;  // objects on standard output, one a line
    std::function<void(const TObjects&)> check;
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.name;
}

QJsonObject At(const QJsonObject& o, const char* key, int index) {
    return o[QLatin1String(key)].toArray()[index].toObject();
}

QString Text(const QJsonObject& o, const char* key) {
    return o[QLatin1String(key)].toString();
}

QStringList Codes(const QJsonObject& list) {
    QStringList codes;
    for (const QJsonValue& code : list[QLatin1String("codes")].toArray())
        codes << Text(code.toObject(), "code");
    return codes;
}

const TCase kCases[] = {
    {"Status",
     "",
     {"status"},
     0,
     1,
     [](const TObjects& o) {
         EXPECT_EQ(Text(o[0], "command"), "status");
         EXPECT_EQ(Text(o[0], "state"), "read");
         EXPECT_TRUE(o[0]["mil"].toBool());
         EXPECT_EQ(o[0]["storedCodes"].toInt(), 4);
         EXPECT_EQ(Text(o[0], "obdType"), "EOBD");
         bool evap = false;
         for (const QJsonValue& m : o[0]["monitors"].toArray()) {
             if (Text(m.toObject(), "name") == "Evaporative system") {
                 evap = true;
                 EXPECT_TRUE(m["supported"].toBool());
                 EXPECT_FALSE(m["completed"].toBool());
             }
         }
         EXPECT_TRUE(evap);
     }},
    {"StatusNotRead",
     "status,cmd=0101,word=NO DATA",
     {"status"},
     1,
     1,
     [](const TObjects& o) {
         EXPECT_EQ(Text(o[0], "state"), "not read");
         EXPECT_TRUE(Text(o[0], "reason").contains("0101")) << Text(o[0], "reason").toStdString();
         EXPECT_FALSE(o[0].contains("mil")) << "no MIL where none was read";
     }},
    {"Dtc",
     "",
     {"dtc"},
     0,
     1,
     [](const TObjects& o) {
         const QJsonObject stored = At(o[0], "lists", 0);
         EXPECT_EQ(Text(stored, "name"), "Stored trouble codes");
         EXPECT_EQ(Text(stored, "state"), "read");
         EXPECT_EQ(Codes(stored), (QStringList{"P0133", "P0300", "P0420", "P0442"}));
         EXPECT_EQ(Text(At(stored, "codes", 0), "description"),
                   "O2 Sensor Circuit Slow Response (Bank 1 Sensor 1)");
         const QJsonObject pending = At(o[0], "lists", 1);
         EXPECT_EQ(Text(pending, "state"), "read");
         EXPECT_TRUE(Codes(pending).contains("P0171"));
     }},
    // The list that was not read says why; the next one is still asked for.
    {"DtcStoredNotRead",
     "status,cmd=03,word=NO DATA",
     {"dtc"},
     1,
     1,
     [](const TObjects& o) {
         const QJsonObject stored = At(o[0], "lists", 0);
         EXPECT_EQ(Text(stored, "state"), "not read");
         EXPECT_TRUE(Text(stored, "reason").contains("NO DATA")) << Text(stored, "reason").toStdString();
         EXPECT_TRUE(Codes(stored).isEmpty());
         EXPECT_EQ(Text(At(o[0], "lists", 1), "state"), "read");
     }},
    {"Vin",
     "",
     {"vin"},
     0,
     1,
     [](const TObjects& o) {
         const QJsonObject vin = o[0]["vin"].toObject();
         EXPECT_EQ(Text(vin, "state"), "read");
         EXPECT_EQ(vin["texts"].toArray()[0].toString(), "WVWZZZ1JZ3W386752");
         EXPECT_EQ(o[0]["calibrationIds"]["texts"].toArray()[0].toString(), "06A906032HN 3579");
         EXPECT_EQ(o[0]["cvns"]["texts"].toArray()[0].toString(), "5C1E7A93");
     }},
    {"VinNotRead",
     "status,cmd=0902,word=NO DATA",
     {"vin"},
     1,
     1,
     [](const TObjects& o) {
         const QJsonObject vin = o[0]["vin"].toObject();
         EXPECT_EQ(Text(vin, "state"), "not read");
         EXPECT_TRUE(Text(vin, "reason").contains("NO DATA")) << Text(vin, "reason").toStdString();
         EXPECT_FALSE(vin.contains("texts"));
     }},
    {"Freeze",
     "",
     {"freeze"},
     0,
     1,
     [](const TObjects& o) {
         const QJsonObject code = o[0]["code"].toObject();
         EXPECT_EQ(Codes(code), QStringList{"P0133"});
         bool rpm = false;
         for (const QJsonValue& v : o[0]["values"].toArray()) {
             if (Text(v.toObject(), "pid") == "0C") {
                 rpm = true;
                 EXPECT_EQ(v["value"].toDouble(), 2944);
                 EXPECT_FALSE(Text(v.toObject(), "unit").isEmpty());
                 EXPECT_TRUE(Text(v.toObject(), "text").startsWith("2944 "))
                     << Text(v.toObject(), "text").toStdString();
             }
         }
         EXPECT_TRUE(rpm);
     }},
    {"Read",
     "",
     {"read", "05", "0C"},
     0,
     1,
     [](const TObjects& o) {
         const QJsonObject coolant = At(o[0], "values", 0);
         EXPECT_EQ(Text(coolant, "pid"), "05");
         EXPECT_EQ(Text(coolant, "name"), "Engine Coolant Temperature");
         EXPECT_EQ(Text(coolant, "state"), "read");
         EXPECT_TRUE(coolant["value"].isDouble());
         EXPECT_EQ(Text(coolant, "unit"), "\u00B0C");
         EXPECT_EQ(Text(coolant, "text"),
                   QString::number(coolant["value"].toDouble()) + QStringLiteral(" \u00B0C"));
         EXPECT_EQ(Text(At(o[0], "values", 1), "pid"), "0C");
     }},
    // Not read, with the reason; the other PID is still read.
    {"ReadNotRead",
     "status,cmd=0105,word=NO DATA",
     {"read", "05", "0C"},
     1,
     1,
     [](const TObjects& o) {
         const QJsonObject coolant = At(o[0], "values", 0);
         EXPECT_EQ(Text(coolant, "state"), "not read");
         EXPECT_FALSE(Text(coolant, "reason").isEmpty());
         EXPECT_FALSE(coolant.contains("value"));
         EXPECT_EQ(Text(At(o[0], "values", 1), "state"), "read");
     }},
    {"Tests",
     "",
     {"tests"},
     0,
     1,
     [](const TObjects& o) {
         EXPECT_EQ(Text(o[0], "state"), "read");
         const QJsonArray tests = o[0]["tests"].toArray();
         ASSERT_FALSE(tests.isEmpty());
         for (const QJsonValue& t : tests) {
             EXPECT_FALSE(Text(t.toObject(), "monitor").isEmpty());
             if (Text(t.toObject(), "state") == "read") {
                 EXPECT_TRUE(t["value"].isDouble()) << Text(t.toObject(), "text").toStdString();
             }
         }
     }},
    // One object a cycle; the cycle whose value failed says so, the next reads it again.
    {"Watch",
     "status,cmd=0105*,count=1,word=NO DATA",
     {"watch", "--", "05", "0D", "--count", "3"},
     1,
     3,
     [](const TObjects& o) {
         for (int i = 0; i < 3; ++i) {
             EXPECT_EQ(Text(o[i], "command"), "watch");
             EXPECT_EQ(o[i]["cycle"].toInt(), i + 1);
             EXPECT_FALSE(Text(o[i], "time").isEmpty());
             EXPECT_EQ(Text(At(o[i], "values", 1), "state"), "read");
         }
         EXPECT_EQ(Text(At(o[0], "values", 0), "state"), "not read");
         EXPECT_FALSE(Text(At(o[0], "values", 0), "reason").isEmpty());
         EXPECT_EQ(Text(At(o[2], "values", 0), "state"), "read");
         EXPECT_EQ(Text(At(o[2], "values", 1), "unit"), "km/h");
     }},
    // The link failed before any reading: the object says why.
    {"InterfaceSilent",
     "silence,cmd=ATZ",
     {"status", "--baud", "9600"},
     3,
     1,
     [](const TObjects& o) {
         EXPECT_EQ(Text(o[0], "state"), "not read");
         EXPECT_EQ(Text(o[0], "reason"), "Interface is not responding");
     }},
};

class CliJson : public ::testing::TestWithParam<TCase> {};

TEST_P(CliJson, EachCommandWritesObjectsAScriptCanRead) {
    const TCase& c = GetParam();
    elmsim::Options options;
    options.fast = true;
    if (*c.fault) {
        elmsim::FaultRule rule;
        std::string error;
        ASSERT_TRUE(elmsim::parseFault(c.fault, rule, &error)) << error;
        options.faults.push_back(rule);
    }
    elmsim::Simulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    const TRun run =
        RunProgram(QStringLiteral(TORQLYN_CLI_PATH),
                   QStringList{"--port", QString::fromStdString(sim.slavePath()), "--timeout", "500"} +
                       c.args + QStringList{"--json"});
    const std::string what = run.out.toStdString() + run.err.toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << what;
    QStringList lines = run.out.split('\n');
    ASSERT_EQ(lines.takeLast(), QString()) << "the output ends in a whole line\n" << what;
    ASSERT_EQ(lines.size(), c.lines) << what;
    TObjects objects;
    for (const QString& line : lines) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &parseError);
        ASSERT_EQ(parseError.error, QJsonParseError::NoError)
            << parseError.errorString().toStdString() << " in " << line.toStdString();
        ASSERT_TRUE(doc.isObject()) << line.toStdString();
        objects << doc.object();
        EXPECT_EQ(Text(objects.last(), "command"), c.args.first());
    }
    c.check(objects);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliJson, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                             return std::string(info.param.name);
                         });

// Usage errors end with 2 whatever the command, and write no object.
TEST(CliExitCodes, UsageErrorsEndWithTwo) {
    const QStringList cases[] = {
        {"--json", "read"},
        {"read", "C5", "--json"},
        {"watch", "0C", "--json", "--csv"},
        {"status", "--json", "--count", "2"},
        {"nosuchcommand", "--json"},
        {"--no-such-option", "status"},
        {"status", "--timeout", "soon"},
    };
    for (const QStringList& args : cases) {
        const TRun run = RunProgram(QStringLiteral(TORQLYN_CLI_PATH), QStringList{"--demo"} + args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << args.join(' ').toStdString() << "\n" << run.out.toStdString();
    }
}

}  // namespace
