// The serial ports as Linux has them: USB serial adapters (/dev/ttyUSB*), USB
// modems and CDC adapters (/dev/ttyACM*), Bluetooth serial links
// (/dev/rfcomm*), each also known by its lasting name under
// /dev/serial/by-id, which stays the same whichever order the adapters were
// plugged in.
#pragma once

#include <QList>
#include <QString>

// The first adapter device under devFolder, USB serial before ACM before
// rfcomm, each kind in natural order ("ttyUSB2" before "ttyUSB10"), named by
// its by-id link when it has one; empty when there is none.
QString FirstAdapterPort(const QString& devFolder = QStringLiteral("/dev"));

// The by-id link (a full path) that leads to device, or empty.
QString ByIdName(const QString& device, const QString& devFolder = QStringLiteral("/dev"));

// A port as `torqlyn-cli ports` lists it.
struct TPortListing {
    QString Path;         // /dev/ttyUSB0
    QString ById;         // /dev/serial/by-id/usb-FTDI_..., or empty
    QString Description;  // what the USB device says it is, or empty
    QString Manufacturer;
    QString SerialNumber;
    int VendorId = -1;  // -1: not a USB device, or not known
    int ProductId = -1;
};
// The machine's serial ports in natural order, with rfcomm links the port
// library may leave out.
QList<TPortListing> ListPorts();
// One port's line: "/dev/ttyUSB0  usb-FTDI_...  FT232R USB UART (FTDI, 0403:6001)".
QString PortListingLine(const TPortListing& port);
