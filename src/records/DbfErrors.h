// Errors of the dBase tables. They carry the table component's message texts
// and reach the user through the application's standard error box.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <limits>
#include <stdexcept>

class EDbfError : public std::runtime_error {
  public:
    explicit EDbfError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromStdString(what()); }

    // The text already ends in a full stop, so the error box shows it as is.
    static EDbfError fileNotFound(const QString& path) {
        return EDbfError(QStringLiteral("Open: file not found: \"%1\".").arg(QDir::toNativeSeparators(path)));
    }
    static EDbfError cannotOpen(const QString& path, const QString& why) {
        return EDbfError(
            QStringLiteral("Open: cannot open \"%1\": %2").arg(QDir::toNativeSeparators(path), why));
    }
    static EDbfError cannotCreate(const QString& path, const QString& why) {
        return EDbfError(
            QStringLiteral("Create: cannot create \"%1\": %2").arg(QDir::toNativeSeparators(path), why));
    }
    // A table of another program under one of our file names.
    static EDbfError foreignLayout(const QString& path, const QString& field, const QString& fields) {
        return EDbfError(
            QStringLiteral("Open: \"%1\" is not a table this program can use: it has no field %2 "
                           "(its fields: %3).")
                .arg(QDir::toNativeSeparators(path), field,
                     fields.isEmpty() ? QStringLiteral("none") : fields));
    }
    // A table whose layout no reader can use as it stands.
    static EDbfError unusableLayout(const QString& path, const QString& why) {
        return EDbfError(QStringLiteral("Open: \"%1\" is not a table this program can use: %2.")
                             .arg(QDir::toNativeSeparators(path), why));
    }
    static EDbfError writeFailed(const QString& path, const QString& why) {
        return EDbfError(
            QStringLiteral("Write: cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), why));
    }
    static EDbfError readFailed(const QString& path, const QString& why) {
        return EDbfError(
            QStringLiteral("Read: cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), why));
    }
    static EDbfError notActive(const QString& table) {
        return EDbfError(QStringLiteral("%1: Cannot perform this operation on a closed table").arg(table));
    }
    static EDbfError notEditing(const QString& table) {
        return EDbfError(QStringLiteral("%1: Table not in edit or insert mode").arg(table));
    }
    static EDbfError emptyTable(const QString& table) {
        return EDbfError(QStringLiteral("%1: Cannot perform this operation on an empty table").arg(table));
    }
    static EDbfError fieldNotFound(const QString& table, const QString& field) {
        return EDbfError(QStringLiteral("%1: Field '%2' not found").arg(table, field));
    }
    static EDbfError invalidInteger(const QString& text) {
        return EDbfError(
            QCoreApplication::translate("Errors", "'%1' ist kein gültiger Integerwert").arg(text));
    }
    // A number in a table that the program cannot use as a whole number.
    static EDbfError storedNotInteger(const QString& file, const QString& field, const QString& text) {
        const QString where =
            file.isEmpty()
                ? QStringLiteral("Field '%1'").arg(field)
                : QStringLiteral("Field '%1' of \"%2\"").arg(field, QDir::toNativeSeparators(file));
        // One arg call: a path or a value holding "%3" stays as it is.
        return EDbfError(QStringLiteral("%1 holds '%2', which is not a whole number from %3 to %4")
                             .arg(where, text, QString::number(std::numeric_limits<int>::min()),
                                  QString::number(std::numeric_limits<int>::max())));
    }
    // The counter of options.dbf has no number after this one to move on to.
    static EDbfError counterAtEnd(const QString& field, int number) {
        return EDbfError(QStringLiteral("The customer counter '%1' has reached %2, the highest number it can "
                                        "hold: no new customer can be numbered, nothing was saved")
                             .arg(field, QString::number(number)));
    }
    // A counter below 0 gives no customer number, as one past its end does.
    static EDbfError counterNegative(const QString& field, int number) {
        return EDbfError(
            QStringLiteral("The customer counter '%1' holds %2, which is no customer number: no new "
                           "customer can be numbered, nothing was saved")
                .arg(field, QString::number(number)));
    }
    // Every post of a customer record, not only "Save", keeps this rule.
    static EDbfError emptyName() {
        return EDbfError(QCoreApplication::translate("Errors", "Das Feld \"Name\" darf nicht leer sein."));
    }
    static EDbfError invalidDate(const QString& text) {
        return EDbfError(QCoreApplication::translate("Errors", "'%1' ist kein gültiges Datum").arg(text));
    }
    static EDbfError invalidNumber(const QString& text) {
        return EDbfError(
            QCoreApplication::translate("Errors", "'%1' ist kein gültiger Gleitkommawert").arg(text));
    }
    static EDbfError tooLong(const QString& field, int width) {
        return EDbfError(QStringLiteral("Value too long for field '%1' (at most %2 characters)")
                             .arg(field, QString::number(width)));
    }
    static EDbfError wrongType(const QString& field, const char* as) {
        return EDbfError(QStringLiteral("Field '%1' cannot be used as %2").arg(field, QLatin1String(as)));
    }
};
