#include "link/SettingsFile.h"

#include <QDir>
#include <QIODevice>
#include <QStandardPaths>
#include <QStringDecoder>

#include "link/PortErrors.h"
#include "text/FileKinds.h"

namespace {

const QString kGeneral = QStringLiteral("General");

// A value as Qt writes a text: quoted when blanks at its ends or a quote would
// be lost otherwise, "@@" for a leading '@', backslash escapes in quotes.
QString unquoted(QString value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
        QString text;
        for (qsizetype i = 1; i + 1 < value.size(); ++i) {
            if (value.at(i) == QLatin1Char('\\') && i + 2 < value.size())
                ++i;
            text.append(value.at(i));
        }
        return text;
    }
    if (value.startsWith(QLatin1String("@@")))
        value.remove(0, 1);
    return value;
}

QString quoted(const QString& value) {
    if (value.startsWith(QLatin1Char('@')))
        return QLatin1Char('@') + value;
    if (value.trimmed() == value && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char(';')))
        return value;
    QString text = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            text.append(QLatin1Char('\\'));
        text.append(c);
    }
    return text + QLatin1Char('"');
}

// Anything but UTF-8 text of sections, comments and Name=text lines is no
// settings file: the load fails ("Failed to load settings").
bool readPlain(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    if (bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return false;
    QString section = kGeneral;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return false;
        const QString name = line.left(equals).trimmed();
        const QString key = section.compare(kGeneral, Qt::CaseInsensitive) == 0 ? name : section + '/' + name;
        map.insert(key, unquoted(line.mid(equals + 1).trimmed()));
    }
    return true;
}

bool writePlain(QIODevice& device, const QSettings::SettingsMap& map) {
    QString general;
    QString sections;
    QString lastSection;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
        const QString line =
            it.key().mid(slash + 1) + QLatin1Char('=') + quoted(it.value().toString()) + '\n';
        if (slash < 0) {
            general += line;
            continue;
        }
        const QString section = it.key().left(slash);
        if (section != lastSection)
            sections += QLatin1Char('[') + section + QLatin1String("]\n");
        lastSection = section;
        sections += line;
    }
    const QString text = (general.isEmpty() ? QString() : QStringLiteral("[General]\n") + general) + sections;
    return device.write(text.toUtf8()) >= 0;
}

}  // namespace

QSettings::Format PlainIniFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), readPlain, writePlain, Qt::CaseSensitive);
    return format;
}

void RequireOwnSettingsFile(const QString& path) {
    if (const QString why = FileKinds::refusal(path); !why.isEmpty())
        throw ESettingsError(QStringLiteral("Failed to load settings: %1 (\"%2\"); it is left as it is, and "
                                            "the settings are not stored")
                                 .arg(why, QDir::toNativeSeparators(path))
                                 .toStdString());
}

QString UserSettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vandrel/OBDTorqlyn.ini");
}

std::unique_ptr<QSettings> OpenSettingsFile(const QString& path) {
    // QSettings reads the file as it is made: a FIFO would hold the program
    // there, and a store through a link renames a new file over its target.
    RequireOwnSettingsFile(path);
    return std::make_unique<QSettings>(path, PlainIniFormat());
}
