// torqlyn-cli --units us through the real port against the simulator: the
// values of read and watch in US units, converted from the metric values of
// the same held drive cycle; and the CSV of watch and tests with dots and ISO
// 8601 times in a German locale.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <cmath>
#include <memory>
#include <string>

#include "sim/Simulator.h"
#include "support/ProgramRun.h"

namespace {

struct THeldSim {
    THeldSim() {
        elmsim::Options options;
        options.fast = true;
        options.driveTime = 200.0;  // the same values for every run
        sim = std::make_unique<elmsim::Simulator>(options);
        std::string error;
        started = sim->start(&error);
    }
    TRun Run(const QStringList& args,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) const {
        return RunProgram(
            QStringLiteral(TORQLYN_CLI_PATH),
            QStringList{"--port", QString::fromStdString(sim->slavePath()), "--timeout", "2000"} + args, {},
            env);
    }
    std::unique_ptr<elmsim::Simulator> sim;
    bool started = false;
};

// The number of "NAME: NUMBER UNIT" in text; NaN when it is not there.
double NumberOf(const QString& text, const QString& name, const QString& unit) {
    const QRegularExpression re(QRegularExpression::escape(name) + QStringLiteral(": (-?\\d+(?:\\.\\d+)?) ") +
                                    QRegularExpression::escape(unit) + QLatin1Char('$'),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

QProcessEnvironment German() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    return env;
}

}  // namespace

TEST(CliUnits, ReadShowsTheMetricValuesInUsUnits) {
    const THeldSim held;
    ASSERT_TRUE(held.started);
    const QStringList pids{"read", "05", "0D", "0B"};
    const TRun metric = held.Run(pids);
    const TRun us = held.Run(QStringList{"--units", "us"} + pids);
    ASSERT_EQ(metric.exitCode, 0) << metric.err.toStdString();
    ASSERT_EQ(us.exitCode, 0) << us.err.toStdString();
    struct TCase {
        const char* name;
        const char* metricUnit;
        const char* usUnit;
        double factor, offset;
        int decimals;
    };
    const TCase cases[] = {
        {"Engine Coolant Temperature", "\u00B0C", "\u00B0F", 1.8, 32, 0},
        {"Vehicle Speed", "km/h", "mph", 1 / 1.609344, 0, 0},
        {"Intake Manifold Absolute Pressure", "kPa", "inHg", 1 / 3.386388158, 0, 1},
    };
    for (const TCase& c : cases) {
        const double value = NumberOf(metric.out, QString::fromUtf8(c.name), QString::fromUtf8(c.metricUnit));
        ASSERT_FALSE(std::isnan(value)) << c.name << " in\n" << metric.out.toStdString();
        const double scale = std::pow(10.0, c.decimals);
        const double expected = std::round((value * c.factor + c.offset) * scale) / scale;
        EXPECT_EQ(NumberOf(us.out, QString::fromUtf8(c.name), QString::fromUtf8(c.usUnit)), expected)
            << c.name << " in\n"
            << us.out.toStdString();
    }
    // The objects of --json name the unit the number is in, read as freeze and watch do.
    for (const char* command : {"read", "watch", "freeze"}) {
        QStringList args{"--units", "us", "--json", QLatin1String(command)};
        if (QLatin1String(command) != QLatin1String("freeze"))
            args << "05"
                 << "0D";
        if (QLatin1String(command) == QLatin1String("watch"))
            args << "--count"
                 << "1";
        const TRun json = held.Run(args);
        ASSERT_EQ(json.exitCode, 0) << command << ' ' << json.err.toStdString();
        const QJsonArray values = QJsonDocument::fromJson(json.out.section('\n', 0, 0).toUtf8())
                                      .object()
                                      .value(QStringLiteral("values"))
                                      .toArray();
        QStringList units;
        for (const QJsonValue& v : values)
            if (const QString pid = v[QStringLiteral("pid")].toString(); pid == "05" || pid == "0D")
                units << v[QStringLiteral("unit")].toString() + ' ' +
                             v[QStringLiteral("text")].toString().section(' ', -1);
        EXPECT_EQ(units, (QStringList{"\u00B0F \u00B0F", "mph mph"})) << command << '\n'
                                                                      << json.out.toStdString();
    }

    // The freeze frame's values (service $02) too.
    const TRun metricFreeze = held.Run({"freeze"});
    const TRun usFreeze = held.Run({"--units", "us", "freeze"});
    ASSERT_EQ(usFreeze.exitCode, 0) << usFreeze.err.toStdString();
    const double speed = NumberOf(metricFreeze.out, QStringLiteral("Vehicle Speed"), QStringLiteral("km/h"));
    ASSERT_FALSE(std::isnan(speed)) << metricFreeze.out.toStdString();
    EXPECT_EQ(NumberOf(usFreeze.out, QStringLiteral("Vehicle Speed"), QStringLiteral("mph")),
              std::round(speed / 1.609344))
        << usFreeze.out.toStdString();

    const TRun bad = held.Run({"--units", "imperial", "read", "05"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("--units is metric or us")) << bad.err.toStdString();
}

TEST(CliUnits, WatchCsvHasTheUnitInEachHeaderDotsAndIsoTimesInEveryLocale) {
    const THeldSim held;
    ASSERT_TRUE(held.started);
    const QRegularExpression isoTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3},"));
    struct TCase {
        QStringList units;
        QProcessEnvironment env;
        const char* header;
        const char* values;  // after the time
    };
    const TCase cases[] = {
        {{},
         German(),
         "time,Vehicle Speed [km/h],Air Flow Rate [g/s],Engine Coolant Temperature [\u00B0C]",
         "^\\d+,\\d+\\.\\d\\d,-?\\d+$"},
        {{"--units", "us"},
         German(),
         "time,Vehicle Speed [mph],Air Flow Rate [lb/min],Engine Coolant Temperature [\u00B0F]",
         "^\\d+,\\d+\\.\\d\\d,-?\\d+$"},
        {{"--units", "us"},
         QProcessEnvironment::systemEnvironment(),
         "time,Vehicle Speed [mph],Air Flow Rate [lb/min],Engine Coolant Temperature [\u00B0F]",
         "^\\d+,\\d+\\.\\d\\d,-?\\d+$"},
    };
    for (const TCase& c : cases) {
        const TRun run =
            held.Run(c.units + QStringList{"watch", "0D", "10", "05", "--csv", "--count", "2"}, c.env);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
        EXPECT_EQ(lines[0], QString::fromUtf8(c.header));
        for (int i = 1; i < 3; ++i) {
            EXPECT_TRUE(isoTime.match(lines[i]).hasMatch()) << lines[i].toStdString();
            EXPECT_TRUE(
                QRegularExpression(QString::fromUtf8(c.values)).match(lines[i].section(',', 1)).hasMatch())
                << lines[i].toStdString();
        }
    }
}

TEST(CliUnits, TestsCsvWritesDotsInAGermanLocale) {
    const THeldSim held;
    ASSERT_TRUE(held.started);
    const TRun german = held.Run({"tests", "--csv"}, German());
    const TRun plain = held.Run({"tests", "--csv"});
    EXPECT_EQ(german.exitCode, plain.exitCode) << german.err.toStdString();
    // A decimal comma would have quoted the field: the German run writes what the C locale does.
    EXPECT_EQ(german.out, plain.out);
    EXPECT_TRUE(plain.out.contains(QRegularExpression(QStringLiteral("\\d\\.\\d"))))
        << plain.out.toStdString();
}
