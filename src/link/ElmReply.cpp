#include "link/ElmReply.h"

#include <QRegularExpression>
#include <algorithm>

#include "link/LinkTexts.h"

namespace {

// The chip's status words that stand in place of data, with what they mean.
// ELM chips print them in upper case on a line of their own; clones differ in
// blanks and case, so the patterns allow both.
struct TStatusWord {
    // Only the inner part of an expression: statusWords() anchors it at both ends, so a word
    // counts only when it fills the whole line.
    const char* pattern;
    TReplyStatus status;
};
constexpr TStatusWord kStatusWords[] = {
    {R"(NO\s*DATA)", TReplyStatus::NoData},
    {R"(UNABLE\s*TO\s*CONNECT)", TReplyStatus::NoEcu},
    {R"(BUS\s*INIT\s*:[\s.]*ERROR)", TReplyStatus::NoEcu},
    {R"(STOPPED)", TReplyStatus::InterfaceError},
    {R"(BUS\s*BUSY)", TReplyStatus::InterfaceError},
    {R"(BUS\s*ERROR)", TReplyStatus::InterfaceError},
    {R"(CAN\s*ERROR)", TReplyStatus::InterfaceError},
    {R"(FB\s*ERROR)", TReplyStatus::InterfaceError},
    {R"(BUFFER\s*FULL)", TReplyStatus::InterfaceError},
    {R"(<?\s*DATA\s*ERROR)", TReplyStatus::InterfaceError},
    {R"(<?\s*RX\s*ERROR)", TReplyStatus::InterfaceError},
    {R"(\?)", TReplyStatus::NotUnderstood},
    // No chip says it: a replay does, for a request its recording does not hold.
    {R"(NOT\s*RECORDED)", TReplyStatus::NotRecorded},
};

// Which word wins when a reply holds several: an error of the interface makes
// every line of the reply suspect, a missing ECU outweighs a missing answer.
int weight(TReplyStatus status) {
    switch (status) {
        case TReplyStatus::NotRecorded:
            return 5;
        case TReplyStatus::InterfaceError:
            return 4;
        case TReplyStatus::NoEcu:
            return 3;
        case TReplyStatus::NotUnderstood:
            return 2;
        case TReplyStatus::NoData:
            return 1;
        default:
            return 0;
    }
}

struct TCompiledWord {
    QRegularExpression expression;
    TReplyStatus status;
};

const std::vector<TCompiledWord>& statusWords() {
    static const std::vector<TCompiledWord> words = [] {
        std::vector<TCompiledWord> list;
        for (const TStatusWord& w : kStatusWords)
            list.push_back({QRegularExpression(QStringLiteral("^(?:%1)$").arg(QLatin1String(w.pattern)),
                                               QRegularExpression::CaseInsensitiveOption),
                            w.status});
        return list;
    }();
    return words;
}

// What the chip prints before the data while it finds or wakes the bus.
const QRegularExpression& leadingWord() {
    // "BUS INIT: ERROR" does not match, as the OK is required, and so it stays whole for the
    // status words. The dots go with the word: "SEARCHING...41 00" leaves "41 00".
    static const QRegularExpression expression(
        QStringLiteral(R"(^(SEARCHING[\s.]*|BUS\s*INIT\s*:[\s.]*OK)\s*)"),
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}

const QRegularExpression& lineEnd() {
    static const QRegularExpression expression(QStringLiteral("[\r\n]"));
    return expression;
}

// A line the ECU sent with a checksum error: shown, but not what was sent.
const QRegularExpression& markedLine() {
    // Open at the front, unlike the status words, so that data may precede the mark: "41 0C 1A F8
    // <DATA ERROR" matches.
    static const QRegularExpression expression(QStringLiteral(R"(<\s*DATA\s*ERROR$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

bool isHexLine(const QString& line) {
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) {
        return c == QLatin1Char(' ') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// A line of data: hex bytes, or a numbered CAN frame ("0: 49 02 01 31").
bool isDataLine(const QString& line) {
    static const QRegularExpression frame(QStringLiteral(R"(^[0-9A-Fa-f]:[ 0-9A-Fa-f]*$)"));
    return isHexLine(line) || frame.match(line).hasMatch();
}

}  // namespace

// Takes blanks, NUL and all other codes up to 32 off both ends and leaves those inside alone; a
// text of nothing else becomes empty.
QString TrimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32) ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32) --end;
    return text.mid(begin, end - begin);
}

QByteArray WithoutEcho(const QByteArray& raw, const QString& command) {
    const QByteArray sent = command.toLatin1().replace(' ', QByteArray()).toUpper();
    if (sent.isEmpty())
        return raw;
    qsizetype begin = 0;
    while (begin < raw.size() && (raw[begin] == '\r' || raw[begin] == '\n' || raw[begin] == ' ')) ++begin;
    qsizetype end = begin;
    while (end < raw.size() && raw[end] != '\r' && raw[end] != '\n' && raw[end] != '>') ++end;
    if (end >= raw.size() || raw[end] == '>')
        return raw;
    if (raw.mid(begin, end - begin).replace(' ', QByteArray()).toUpper() != sent)
        return raw;
    return raw.mid(end + 1);
}

QString CleanReplyText(const QByteArray& raw) {
    // The prompt is the sign that the chip has finished, so bytes without one give strError
    // however much data they hold.
    const qsizetype prompt = raw.indexOf('>');
    if (prompt < 0)
        return strError;
    QString text = QString::fromLatin1(raw);
    text[prompt] = QLatin1Char(' ');
    for (QChar& c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    QString reply = TrimControls(text);
    // A positive OBD answer starts with the request's mode plus 0x40, so the answers to modes 01
    // to 0A start with a 4. They lose all blanks, also those that were line ends: "41 0C 1A F8"
    // becomes "410C1AF8". Other text, such as "ELM323 v1.1" or "7F 01 12", keeps its blanks.
    if (reply.startsWith(QLatin1Char('4')))
        reply = TrimControls(text.remove(QLatin1Char(' ')));
    return reply;
}

TElmReply ParseElmReply(const QByteArray& raw) {
    TElmReply reply;
    const qsizetype prompt = raw.indexOf('>');
    if (prompt < 0) {
        reply.Text = strError;
        return reply;
    }

    bool changed = false;
    int worst = 0;
    TReplyStatus status = TReplyStatus::Ok;
    QStringList replacing;
    const QString head = QString::fromLatin1(raw.left(prompt));
    for (const QString& part : head.split(lineEnd(), Qt::SkipEmptyParts)) {
        QString line = TrimControls(part);
        if (line.isEmpty())
            continue;
        // Some clones print their hex digits in lower case ("7e8 03 41 05
        // 7b"); from here on every reader sees them as the ELM chips print
        // them. The chip's words are matched whatever their case.
        if (isDataLine(line)) {
            const QString upper = line.toUpper();
            changed = changed || upper != line;
            line = upper;
        }
        if (!isHexLine(line)) {
            const QRegularExpressionMatch lead = leadingWord().match(line);
            if (lead.hasMatch()) {
                reply.StatusWords << lead.captured(1).trimmed();
                line = TrimControls(line.mid(lead.capturedLength()));
                changed = true;
                if (line.isEmpty())
                    continue;
            }
            TReplyStatus found = TReplyStatus::Ok;
            for (const TCompiledWord& word : statusWords()) {
                if (word.expression.match(line).hasMatch()) {
                    found = word.status;
                    break;
                }
            }
            if (found == TReplyStatus::Ok && markedLine().match(line).hasMatch())
                found = TReplyStatus::InterfaceError;
            if (found != TReplyStatus::Ok) {
                if (replacing.isEmpty())
                    reply.LinesBefore = reply.Lines;
                replacing << line;
                if (weight(found) > worst) {
                    worst = weight(found);
                    status = found;
                }
                continue;
            }
        }
        reply.Lines << line;
    }

    if (status != TReplyStatus::Ok) {
        // Whatever else came with the word is not an answer to trust: the
        // reply is the word, as the chip printed it.
        reply.Status = status;
        reply.StatusWords << replacing;
        reply.Lines.clear();
        reply.Text = replacing.join(QLatin1Char(' '));
        return reply;
    }
    reply.Status = TReplyStatus::Ok;
    if (!changed) {
        reply.Text = CleanReplyText(raw);
        return reply;
    }
    reply.Text = CleanReplyText(reply.Lines.join(QLatin1Char('\r')).toLatin1() + raw.mid(prompt));
    return reply;
}

QString ReplyStatusText(TReplyStatus status) {
    switch (status) {
        case TReplyStatus::Ok:
            return QStringLiteral("ok");
        case TReplyStatus::NoPrompt:
            return strNoPrompt;
        case TReplyStatus::NoData:
            return QStringLiteral("no data");
        case TReplyStatus::NoEcu:
            return QStringLiteral("no ECU");
        case TReplyStatus::InterfaceError:
            return strInterfaceError;
        case TReplyStatus::NotUnderstood:
            return QStringLiteral("not understood");
        case TReplyStatus::NotRecorded:
            return strNotInRecording;
        case TReplyStatus::OtherRequest:
            return QStringLiteral("a reply for another request");
    }
    return QString();
}
