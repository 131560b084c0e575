// A second program writing the activity log: log-writer FOLDER TAG COUNT BOUND
// appends COUNT lines " - S: TAG n ..." to FOLDER's log with a size bound of
// BOUND bytes (0: none), as the window and the companion do at once.
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "link/ActivityLog.h"

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: log-writer FOLDER TAG COUNT BOUND\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    SetLogSizeBound(std::atoll(argv[4]));
    try {
        OpenLogFile(folder);
        // Long enough that a line split in two writes would show.
        const QString padding(200, QLatin1Char('x'));
        for (int i = 0; i < count; ++i)
            WriteLogEvent(QStringLiteral(" - S: %1 %2 %3").arg(tag).arg(i).arg(padding));
        CloseLogFile();
    } catch (const ELogError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
