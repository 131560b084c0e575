#include "j1979/TroubleCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <array>

#include "j1979/EcuMessages.h"
#include "j1979/Helpers.h"
#include "j1979/ServiceObjects.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"
#include "text/FileKinds.h"
#include "text/Windows1252.h"

TTroubleCodeFile* TroubleCodeTexts = nullptr;

namespace {

// First hex digit of the two code bytes: system letter and first digit.
constexpr std::array<const char*, 16> kDtcPrefixes{"P0", "P1", "P2", "P3", "C0", "C1", "C2", "C3",
                                                   "B0", "B1", "B2", "B3", "U0", "U1", "U2", "U3"};

// Value of an upper-case hex digit, 'C' giving 67 - 65 + 10 = 12. Lower case counts as no digit
// and gives -1, which DecodeDtc relies on to refuse a group.
int UpperHexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

}  // namespace

// Empty slots of a reply are "0000" and never make it into a list.
void AppendDtc(QStringList& list, const QString& group) {
    const QString code = DecodeDtc(group);
    // A group cut short by the end of the reply decodes to an empty text, so callers may cut
    // groups without checking the length first.
    if (!code.isEmpty() && code != QStringLiteral("P0000")) {
        list.append(code);
    }
}

QString DecodeDtc(const QString& group) {
    if (group.size() != 4) {
        return {};
    }
    for (const QChar c : group) {
        if (UpperHexDigit(c) < 0) {
            return {};
        }
    }
    // The first digit picks the prefix and the other three are copied: "0133" gives "P0133",
    // "C123" gives entry 12, "U0", and so "U0123". The loop above has ruled out -1 as an index.
    return QString::fromLatin1(kDtcPrefixes[static_cast<std::size_t>(UpperHexDigit(group[0]))]) +
           group.mid(1, 3);
}

// Every reply line is "43" and three codes; a line cut short is dropped whole.
QStringList DecodeStoredDtcs(const QString& reply) {
    QStringList list;
    if (!reply.startsWith(QStringLiteral("43"))) {
        return list;
    }
    const qsizetype blocks = reply.size() / 14;
    for (qsizetype k = 0; k < blocks; ++k) {
        for (int g = 0; g < 3; ++g) {
            // Block k starts at digit 14 * k, and its codes follow the two digits of "43": the
            // last code of the second block stands at 14 + 2 + 8 = 24. Only the start of the first
            // block is checked in this function; ReadStoredCodeMessage checks the others
            // beforehand.
            AppendDtc(list, reply.mid(14 * k + 2 + 4 * g, 4));
        }
    }
    return list;
}

QStringList DecodeCountedDtcs(const QString& code, const QString& reply) {
    QStringList list;
    if (!reply.startsWith(code)) {
        return list;
    }
    const int count = HexGroupAt(reply, 3);
    for (int i = 1; i <= count; ++i) {
        // Response code and count fill the first four digits, so code i, counted from 1, starts at
        // 4 * i: in "470201330420" the codes stand at 4 and 8. A count larger than the codes
        // present adds nothing, as the missing groups are empty.
        AppendDtc(list, reply.mid(4 * i, 4));
    }
    return list;
}

// "47", a count byte, then the codes.
QStringList DecodePendingDtcs(const QString& reply) {
    return DecodeCountedDtcs(QStringLiteral("47"), reply);
}

bool ReadStoredCodeMessage(const QString& message, TReplyLayout layout, QStringList& codes) {
    // A K-line message is "43" and three codes, 14 digits; a counted one
    // has 4 digits for its code and count and 4 for each code, never 14.
    const bool counted =
        layout == TReplyLayout::Can || (layout == TReplyLayout::Unknown && message.size() != 14);
    if (counted)
        return ReadCountedCodeMessage(QStringLiteral("43"), message, codes);
    if (message.isEmpty() || message.size() % 14 != 0)
        return false;
    // Every block is checked before the first code is appended, so a refused K-line message leaves
    // codes as it was.
    for (qsizetype block = 0; block < message.size(); block += 14)
        if (!message.mid(block, 2).startsWith(QStringLiteral("43")))
            return false;
    codes << DecodeStoredDtcs(message);
    return true;
}

TCodeList StoredCodesOfReply(const TElmReply& reply, TReplyLayout layout, THeaderForm headers) {
    return CodeListOfReply(
        reply, layout, QStringLiteral("03"),
        [layout](const QString& message, QStringList& codes) {
            // The reader is called with a message and a list only, so the layout travels in the
            // capture.
            return ReadStoredCodeMessage(message, layout, codes);
        },
        headers);
}

TCodeList PendingCodesOfReply(const TElmReply& reply, TReplyLayout layout, THeaderForm headers) {
    return CodeListOfReply(
        reply, layout, QStringLiteral("07"),
        [layout](const QString& message, QStringList& codes) {
            return ReadCodeMessage(QStringLiteral("47"), message, layout, codes);
        },
        headers);
}

TCodeList TMode03::ReadStoredDtcs() {
    return StoredCodesOfReply(ExchangeObd(QStringLiteral("03")), ReplyLayout(), ReplyHeaders());
}

TCodeList TMode07::ReadPendingDtcs() {
    return PendingCodesOfReply(ExchangeObd(QStringLiteral("07")), ReplyLayout(), ReplyHeaders());
}

bool ClearConfirmed(const QStringList& messages) {
    // Without this test, silence from the car would pass the loop and count as a successful clear.
    if (messages.isEmpty()) {
        return false;
    }
    for (const QString& message : messages) {
        if (message != QStringLiteral("44")) {
            return false;
        }
    }
    return true;
}

bool ClearDtcs() {
    return ClearConfirmed(RequestMessages(QStringLiteral("04")));
}

TTroubleCodeEntry ParseTroubleCodeLine(const QByteArray& line) {
    TTroubleCodeEntry entry;
    entry.Code = Windows1252::decode(line.left(5));
    // Trimming comes before the cut, so stripped characters do not use up the 127.
    entry.Description = TrimControls(Windows1252::decode(line.mid(5))).left(127);
    return entry;
}

namespace {

bool isDtcText(const QString& code) {
    static const QRegularExpression form(QStringLiteral("^[PCBU][0-3][0-9A-F]{3}$"));
    return form.match(code).hasMatch();
}

// Why the bytes of a description file are not one: a file emptied or cut
// short by a failed copy, or something else under its name. Empty when they
// are.
QString damage(const QByteArray& bytes, const TTroubleCodeFile& entries) {
    if (bytes.isEmpty())
        return QStringLiteral("it is empty");
    const auto noText = std::find_if(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 32 && u != '\t' && u != '\r' && u != '\n') || u == 127;
    });
    if (noText != bytes.end())
        return QStringLiteral("line %1 holds bytes that are not text")
            .arg(bytes.left(noText - bytes.begin()).count('\n') + 1);
    // One entry with a well-formed code is enough, so headings and blank lines do no harm.
    if (std::none_of(entries.begin(), entries.end(),
                     [](const TTroubleCodeEntry& entry) { return isDtcText(entry.Code); }))
        return QStringLiteral("no line begins with a trouble code");
    // Every line we deliver ends with its line end.
    if (!bytes.endsWith('\n'))
        return QStringLiteral("its last line is cut short");
    return {};
}

}  // namespace

void LoadTroubleCodeFile(const QString& path) {
    TroubleCodeTexts->clear();
    // A FIFO would hold the start-up until somebody writes to it, and a
    // directory is no "file not found": the message says what is there. A
    // link to a delivered file elsewhere is read as that file.
    const FileKinds::TPathKind kind = FileKinds::classify(path);
    if (kind.kind != FileKinds::TKind::Regular && (kind.link || kind.kind != FileKinds::TKind::Missing)) {
        throw EInOutError(QCoreApplication::translate("Errors", "Datei \"%1\" kann nicht geöffnet werden: %2")
                              .arg(QDir::toNativeSeparators(path), FileKinds::refusal(path))
                              .toStdString());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EInOutError(QCoreApplication::translate("Errors", "Datei \"%1\" kann nicht geöffnet werden: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString())
                              .toStdString());
    }
    QByteArray bytes;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.isEmpty() && file.error() != QFileDevice::NoError) {
            throw EInOutError(
                QCoreApplication::translate("Errors", "Datei \"%1\" kann nicht gelesen werden: %2")
                    .arg(QDir::toNativeSeparators(path), file.errorString())
                    .toStdString());
        }
        bytes += line;
        if (line.endsWith('\n')) {
            line.chop(1);
        }
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        TroubleCodeTexts->append(ParseTroubleCodeLine(line));
    }
    // The descriptions of a damaged file could be anybody's: none are shown,
    // as with a missing file, and the message says which file to replace.
    if (const QString why = damage(bytes, *TroubleCodeTexts); !why.isEmpty()) {
        TroubleCodeTexts->clear();
        throw EInOutError(
            QStringLiteral("The trouble code description file \"%1\" is damaged (%2): the codes are "
                           "shown without descriptions")
                .arg(QDir::toNativeSeparators(path), why)
                .toStdString());
    }
}

void LoadTroubleCodeFile() {
    LoadTroubleCodeFile(ProgramFolder() + QLatin1Char('/') + strDtcFileName);
}

QStringList TroubleCodeDescriptions(const QString& code) {
    QStringList descriptions;
    // Blank lines of the file are in the table with an empty code, so an empty search text would
    // otherwise match them.
    if (TroubleCodeTexts == nullptr || code.isEmpty()) {
        return descriptions;
    }
    for (const TTroubleCodeEntry& entry : *TroubleCodeTexts) {
        if (entry.Code == code) {
            descriptions.append(entry.Description);
        }
    }
    return descriptions;
}
