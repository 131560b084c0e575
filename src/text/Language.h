// The language of the texts a user reads: the program's own texts as they
// stand in the source (German box captions and buttons beside English
// messages) in a German locale, English everywhere else, or what --language
// asks for. Only what is shown follows it; the activity log and the files the
// program writes keep the source's texts in every language.
#pragma once

#include <QString>
#include <optional>

enum class TLanguage { English, German };

// "en" or "de" (upper or lower case, a region such as "de_AT" too); none for
// another text.
std::optional<TLanguage> LanguageNamed(const QString& name);
// "en" or "de", as --language takes it.
QString LanguageName(TLanguage language);

// German when the first language of the user's locale (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, as Qt reads them) is German, English otherwise.
TLanguage LocaleLanguage();

// The value of --language on a command line ("--language de" or
// "--language=de") before the options are parsed, so that the translation is
// in place before the first text is made; none when it is not given. The
// last one given counts, as with the parser.
std::optional<QString> LanguageArgument(int argc, char* argv[]);
// The line a usage error prints for a value of --language that names no
// language.
QString LanguageOptionError(const QString& value);

// Puts the translation of language in place for the whole program, replacing
// one put there before; German puts the source texts back. Needs a
// QCoreApplication.
void InstallLanguage(TLanguage language);
// The language installed last; before the first InstallLanguage the source
// texts are shown, which is German.
TLanguage CurrentLanguage();

// A text made elsewhere as a user reads it: the whole text looked up under
// context, else each of its lines (CR LF or LF), so that a warning joined from
// marked lines is translated line by line. A text not in the translation
// stays as it is.
QString ShownText(const QString& text, const char* context = "Messages");
