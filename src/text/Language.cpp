#include "text/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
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

QTranslator& QtTranslator() {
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
    QCoreApplication::removeTranslator(&QtTranslator());
    CurrentStore() = language;
    if (language == TLanguage::English) {
        // The source's German texts and its slips, in English; compiled in.
        if (OwnTranslator().load(QStringLiteral(":/i18n/torqlyn_en.qm")))
            QCoreApplication::installTranslator(&OwnTranslator());
        return;
    }
    // The source texts are the German window; Qt's own buttons and dialogs
    // come from Qt's German translation where the system has it.
    if (QtTranslator().load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&QtTranslator());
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
    const QLatin1String separator = text.contains(QLatin1String("\r\n")) ? QLatin1String("\r\n")
                                                                         : QLatin1String("\n");
    QStringList lines = text.split(separator);
    if (lines.size() < 2)
        return text;
    for (QString& line : lines) {
        const QByteArray utf8 = line.toUtf8();
        line = QCoreApplication::translate(context, utf8.constData());
    }
    return lines.join(separator);
}
