#include "link/PortDiscovery.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStringList>
#include <algorithm>

namespace {

// "ttyUSB2" before "ttyUSB10": runs of digits compare by their value. Done
// here rather than by a collator, which in the C locale compares the digits
// one by one.
bool naturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            const QString na = a.mid(i, ei - i).remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
            const QString nb = b.mid(j, ej - j).remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

QStringList naturalOrder(QStringList names) {
    std::sort(names.begin(), names.end(), naturalLess);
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
    std::sort(ports.begin(), ports.end(),
              [](const TPortListing& a, const TPortListing& b) { return naturalLess(a.Path, b.Path); });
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
