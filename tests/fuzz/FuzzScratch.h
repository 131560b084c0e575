// A scratch folder for the fuzz targets that need files (the tables, the
// description file, the settings), on a RAM disk when the machine has one,
// and a log file that goes nowhere.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class TFuzzScratch {
  public:
    TFuzzScratch()
        : dir_(QDir(QStringLiteral("/dev/shm")).exists()
                   ? QStringLiteral("/dev/shm/torqlyn-fuzz-XXXXXX")
                   : QDir::tempPath() + QStringLiteral("/torqlyn-fuzz-XXXXXX")) {}

    QString path(const QString& name) const { return dir_.filePath(name); }
    const QString folder() const { return dir_.path(); }

    // Replaces the file with these bytes.
    QString write(const QString& name, const char* data, std::size_t size) const {
        const QString file = path(name);
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(data, static_cast<qint64>(size));
        return file;
    }

    // Millions of requests would fill a disk: the activity log of the link
    // ("LogFile.txt" in folder()) is a link to /dev/null, which the log does
    // not open, so that its lines go nowhere.
    void discardLog() const {
        if (QFile::exists(QStringLiteral("/dev/null")))
            QFile::link(QStringLiteral("/dev/null"), path(QStringLiteral("LogFile.txt")));
    }

  private:
    QTemporaryDir dir_;
};
