// One run of a program to its end and what it printed: how the end-to-end
// tests start the programs, the way a user's shell would.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct TRun {
    // -1 when the program did not end by itself (it crashed).
    int exitCode = -1;
    QString out;
    QString err;
};

// input, when given, is what the program reads on its standard input; the
// input is closed either way, so a program that asks gets an end of file.
inline TRun RunProgram(const QString& program, const QStringList& args, const QString& workDir = {},
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                       const QByteArray& input = {}) {
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.setProcessEnvironment(env);
    process.start(program, args);
    EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000))
        << program.toStdString() << ' ' << args.join(' ').toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
