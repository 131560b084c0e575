#include "VehicleInfo.h"

#include "Helpers.h"
#include "OBD_ComPort.h"
#include "ServiceObjects.h"
#include "TextCodec.h"

namespace {

const QString kNotAvailable = QStringLiteral("N/A");

// A K-line ECU sends service $09 items as numbered messages of 14 digits:
// response code, message number, four data bytes ("4902 01 00000031",
// "4902 02 44344750", ...). A one-message answer carries the count or message
// number 01 and then all bytes in one run; there the digits after the first
// 14 are data, never the response code followed by message number 02.
constexpr int kMessageDigits = 14;

bool IsNumberedLayout(const QString& reply, const QString& code) {
    return reply.mid(4, 2) == QStringLiteral("01") &&
           reply.mid(kMessageDigits, 6) == code + QStringLiteral("02");
}

QString MessageHeader(const QString& code, int number) {
    return code + QStringLiteral("%1").arg(number, 2, 16, QLatin1Char('0')).toUpper();
}

// How many messages follow one another with their own header and number.
int CountNumberedMessages(const QString& reply, const QString& code) {
    int count = 0;
    while (count < 255 && reply.mid(kMessageDigits * count, 6) == MessageHeader(code, count + 1)) {
        ++count;
    }
    return count;
}

// 1-based position of data byte i (from 0) of the numbered messages.
int NumberedBytePos(int i) {
    return kMessageDigits * (i / 4) + 7 + 2 * (i % 4);
}

// Messages that are missing or out of order leave the item short of bytes,
// which is the conversion error of a reply cut short.
void RequireMessages(const QString& reply, int present, int needed) {
    if (present < needed) {
        throw EConvertError::InvalidInteger(QLatin1Char('$') + reply.mid(kMessageDigits * present + 6, 2));
    }
}

QChar VinChar(int byte) {
    return Windows1252Char(static_cast<unsigned char>(byte));
}
QChar CalIdChar(int byte) {
    return byte == 0 ? QLatin1Char(' ') : VinChar(byte);
}

}  // namespace

bool DecodeVin(const QString& reply, QString& vin) {
    const QString code = QStringLiteral("4902");
    if (!reply.contains(code)) {
        return false;
    }
    QString text;
    if (IsNumberedLayout(reply, code)) {
        // Five messages of four bytes; the first three bytes of message 1 pad
        // the 17 characters to 20.
        RequireMessages(reply, CountNumberedMessages(reply, code), 5);
        for (int i = 3; i < 20; ++i) {
            text.append(VinChar(HexGroupAt(reply, NumberedBytePos(i))));
        }
    } else {
        for (int i = 0; i < 17; ++i) {
            text.append(VinChar(HexGroupAt(reply, 2 * i + 7)));
        }
    }
    vin = text.left(17);
    return true;
}

bool DecodeCalIds(const QString& reply, QStringList& calIds) {
    const QString code = QStringLiteral("4904");
    if (!reply.contains(code)) {
        return false;
    }
    if (IsNumberedLayout(reply, code)) {
        // Four messages per calibration ID.
        const int messages = CountNumberedMessages(reply, code);
        const int count = (messages + 3) / 4;
        calIds.clear();
        for (int k = 0; k < count; ++k) {
            RequireMessages(reply, messages, 4 * (k + 1));
            QString text;
            for (int i = 16 * k; i < 16 * k + 16; ++i) {
                text.append(CalIdChar(HexGroupAt(reply, NumberedBytePos(i))));
            }
            calIds.append(text);
        }
        return true;
    }
    const int count = HexGroupAt(reply, 5);
    calIds.clear();
    for (int k = 0; k < count; ++k) {
        QString text;
        for (int g = 16 * k; g < 16 * k + 16; ++g) {
            text.append(CalIdChar(HexGroupAt(reply, 2 * g + 7)));
        }
        calIds.append(text);
    }
    return true;
}

// CVNs are copied as digits, not converted: a short reply gives short texts.
bool DecodeCvns(const QString& reply, QStringList& cvns) {
    const QString code = QStringLiteral("4906");
    if (!reply.contains(code)) {
        return false;
    }
    if (IsNumberedLayout(reply, code)) {
        const int messages = CountNumberedMessages(reply, code);
        cvns.clear();
        for (int m = 0; m < messages; ++m) {
            cvns.append(reply.mid(kMessageDigits * m + 6, 8));
        }
        return true;
    }
    const int count = HexGroupAt(reply, 5);
    cvns.clear();
    for (int k = 0; k < count; ++k) {
        cvns.append(reply.mid(8 * k + 6, 8));
    }
    return true;
}

TMode09::TMode09() : CalIDs{kNotAvailable}, CVNs{kNotAvailable} {}

bool TMode09::Init() {
    ReadSupportedPids(QStringLiteral("09"), QStringLiteral("00"), SupportedPids);
    VIN = kNotAvailable;
    CalIDs = QStringList{kNotAvailable};
    CVNs = QStringList{kNotAvailable};
    // The VIN message count is asked for, as the ECU expects, but not needed:
    // the messages are counted as they arrive.
    if (IsPidSupported(SupportedPids, QStringLiteral("01"))) {
        Exchange(QStringLiteral("0901"));
    }
    if (IsPidSupported(SupportedPids, QStringLiteral("02"))) {
        DecodeVin(Exchange(QStringLiteral("0902")), VIN);
    }
    if (IsPidSupported(SupportedPids, QStringLiteral("04"))) {
        DecodeCalIds(Exchange(QStringLiteral("0904")), CalIDs);
    }
    if (IsPidSupported(SupportedPids, QStringLiteral("06"))) {
        DecodeCvns(Exchange(QStringLiteral("0906")), CVNs);
    }
    return true;
}
