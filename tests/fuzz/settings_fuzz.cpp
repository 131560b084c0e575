// The settings loader: any bytes as the settings file (in the format the
// program keeps it in where there is no registry), loaded into the port's line
// settings. An unreadable file is "Failed to load settings"; whatever
// loads is one of the values the port accepts.
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FuzzScratch.h"
#include "link/OBD_ComPort.h"
#include "link/PortErrors.h"
#include "link/SettingsFile.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

// Settings are only loaded here; nothing is opened.
class TNoDevice : public IPortDevice {
  public:
    void open(const QString&, const TLineSettings&) override { throw EComPortError::open(2); }
    void close() override {}
    bool isOpen() const override { return false; }
    void write(const QByteArray&, int) override { throw EComPortError::write(13); }
    bool waitForRx(int) override { return false; }
    qint64 bytesWaiting() override { return 0; }
    QByteArray read(qint64) override { return {}; }
    void clear() override {}
};

constexpr qint32 kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                 19200, 38400, 56000, 57600, 115200, 128000, 256000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFuzzScratch scratch;
    const QString path =
        scratch.write(QStringLiteral("OBDTorqlyn.ini"), reinterpret_cast<const char*>(data), size);
    // Qt reads a file again only when its size or time changed: every input
    // gets a time of its own.
    static qint64 n = 0;
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::fromMSecsSinceEpoch(++n * 1000), QFileDevice::FileModificationTime);
    file.close();
    TComPort port(std::make_unique<TNoDevice>());
    const std::unique_ptr<QSettings> key = OpenSettingsFile(path);
    try {
        port.LoadSettings(*key);
    } catch (const ESettingsError& e) {
        Check(QString::fromLatin1(e.what()) == QStringLiteral("Failed to load settings"), "load error text");
        return 0;
    }
    bool known = false;
    for (const qint32 baud : kBaudRates) known = known || port.Settings.baudRate == baud;
    Check(known, "a speed of the list");
    Check(!port.CustomBaud || port.CustomBaudRate > 0, "a custom speed above 0");
    Check(port.Settings.dataBits >= 5 && port.Settings.dataBits <= 8, "5 to 8 data bits");
    return 0;
}
