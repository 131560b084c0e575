#include "text/Language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <cstring>

namespace {

TLanguage& CurrentStore() {
    static TLanguage language = TLanguage::German;
    return language;
}

// Made once and kept for the program's life: a translator removed while a
// text is looked up would leave the lookup with freed tables.
QTranslator& OwnTranslator() {
    static QTranslator* translator = new QTranslator(QCoreApplication::instance());
    return *translator;
}

}  // namespace

std::optional<TLanguage> LanguageNamed(const QString& name) {
    const QString code = name.trimmed().toLower();
    for (const TLanguage language : {TLanguage::English, TLanguage::German}) {
        const QString own = LanguageName(language);
        if (code == own || code.startsWith(own + QLatin1Char('_')) || code.startsWith(own + QLatin1Char('-')))
            return language;
    }
    return std::nullopt;
}

QString LanguageName(TLanguage language) {
    return language == TLanguage::German ? QStringLiteral("de") : QStringLiteral("en");
}

TLanguage LocaleLanguage() {
    const QStringList languages = QLocale::system().uiLanguages();
    if (!languages.isEmpty() && LanguageNamed(languages.first()) == TLanguage::German)
        return TLanguage::German;
    return TLanguage::English;
}

std::optional<QString> LanguageArgument(int argc, char* argv[]) {
    std::optional<QString> value;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--language") == 0) {
            value = i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString();
        } else if (std::strncmp(argv[i], "--language=", 11) == 0) {
            value = QString::fromLocal8Bit(argv[i] + 11);
        }
    }
    return value;
}

QString LanguageOptionError(const QString& value) {
    return QStringLiteral("--language is en or de, not \"%1\"").arg(value.left(40));
}

void InstallLanguage(TLanguage language) {
    QCoreApplication::removeTranslator(&OwnTranslator());
    CurrentStore() = language;
    // The source texts are the German window. Qt's own texts (its file
    // dialog, the print preview's tools, its error strings) stay Qt's
    // English in both: a German catalogue of Qt would also turn the system's
    // error strings German, and they reach the log file.
    if (language == TLanguage::English && OwnTranslator().load(QStringLiteral(":/i18n/torqlyn_en.qm")))
        QCoreApplication::installTranslator(&OwnTranslator());
}

TLanguage CurrentLanguage() {
    return CurrentStore();
}

QString ShownText(const QString& text, const char* context) {
    if (text.isEmpty())
        return text;
    const QByteArray whole = text.toUtf8();
    if (const QString translated = QCoreApplication::translate(context, whole.constData());
        translated != text)
        return translated;
    const QLatin1String separator =
        text.contains(QLatin1String("\r\n")) ? QLatin1String("\r\n") : QLatin1String("\n");
    QStringList lines = text.split(separator);
    if (lines.size() < 2)
        return text;
    for (QString& line : lines) {
        const QByteArray utf8 = line.toUtf8();
        line = QCoreApplication::translate(context, utf8.constData());
    }
    return lines.join(separator);
}
