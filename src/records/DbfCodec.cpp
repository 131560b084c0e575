#include "records/DbfCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr const char* kCodePage = "windows-1252";

}  // namespace

namespace TDbfCodec {

QString decode(QByteArrayView bytes) {
    QStringDecoder decoder(kCodePage);
    return decoder.decode(bytes);
}

QByteArray encode(const QString& text) {
    QStringEncoder encoder(kCodePage);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;
    // The converter marks unmappable characters with 0x1A, the dBase end-of-file
    // byte; go character by character and put the usual '?' there instead.
    bytes.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder one(kCodePage);
        const QByteArray part = one.encode(QStringView(text).mid(i, length));
        bytes += one.hasError() ? QByteArray("?") : part;
        i += length - 1;
    }
    return bytes;
}

bool canEncode(const QString& text) {
    QStringEncoder encoder(kCodePage);
    // The conversion runs only when its result becomes a QByteArray.
    const QByteArray bytes = encoder.encode(text);
    Q_UNUSED(bytes)
    return !encoder.hasError();
}

}  // namespace TDbfCodec
