#include "link/PortDiscovery.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>
#include <algorithm>

namespace {

QStringList naturalOrder(QStringList names) {
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    return names;
}

// The device files of one kind, as QDir finds them: character devices are
// "system" entries to it.
QStringList devices(const QString& devFolder, const QString& pattern) {
    return naturalOrder(
        QDir(devFolder).entryList({pattern}, QDir::System | QDir::Files | QDir::NoDotAndDotDot));
}

}  // namespace

QString ByIdName(const QString& device, const QString& devFolder) {
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QString byId = devFolder + QStringLiteral("/serial/by-id");
    for (const QString& link :
         naturalOrder(QDir(byId).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))) {
        const QFileInfo info(byId + QLatin1Char('/') + link);
        if (info.isSymLink() && info.canonicalFilePath() == target)
            return info.filePath();
    }
    return {};
}

QString FirstAdapterPort(const QString& devFolder) {
    for (const char* pattern : {"ttyUSB*", "ttyACM*", "rfcomm*"}) {
        const QStringList found = devices(devFolder, QLatin1String(pattern));
        if (found.isEmpty())
            continue;
        const QString device = devFolder + QLatin1Char('/') + found.first();
        const QString byId = ByIdName(device, devFolder);
        return byId.isEmpty() ? device : byId;
    }
    return {};
}

QList<TPortListing> ListPorts() {
    QList<TPortListing> ports;
    QStringList seen;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        TPortListing port;
        port.Path = info.systemLocation();
        port.ById = ByIdName(port.Path);
        port.Description = info.description();
        port.Manufacturer = info.manufacturer();
        port.SerialNumber = info.serialNumber();
        if (info.hasVendorIdentifier())
            port.VendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            port.ProductId = info.productIdentifier();
        seen << QFileInfo(port.Path).canonicalFilePath();
        ports << port;
    }
#ifdef Q_OS_UNIX
    for (const QString& name : devices(QStringLiteral("/dev"), QStringLiteral("rfcomm*"))) {
        const QString path = QStringLiteral("/dev/") + name;
        if (!seen.contains(QFileInfo(path).canonicalFilePath()))
            ports << TPortListing{path, {}, QStringLiteral("Bluetooth serial link"), {}, {}, -1, -1};
    }
#endif
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(ports.begin(), ports.end(),
              [&collator](const TPortListing& a, const TPortListing& b) { return collator(a.Path, b.Path); });
    return ports;
}

QString PortListingLine(const TPortListing& port) {
    QStringList about;
    if (!port.Manufacturer.isEmpty())
        about << port.Manufacturer;
    if (port.VendorId >= 0 && port.ProductId >= 0)
        about << QStringLiteral("%1:%2").arg(
            QString::number(port.VendorId, 16).rightJustified(4, QLatin1Char('0')),
            QString::number(port.ProductId, 16).rightJustified(4, QLatin1Char('0')));
    if (!port.SerialNumber.isEmpty())
        about << QStringLiteral("serial %1").arg(port.SerialNumber);
    QString description = port.Description;
    if (!about.isEmpty())
        description += (description.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1Char('(') +
                       about.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList columns{port.Path};
    columns << (port.ById.isEmpty() ? QStringLiteral("-") : port.ById);
    columns << (description.isEmpty() ? QStringLiteral("-") : description);
    return columns.join(QStringLiteral("  "));
}
