// Errors the serial port raises. They carry the port library's message texts
// and reach the user through the application's standard error box.
#pragma once

#include <QString>
#include <stdexcept>

#include "link/PortTexts.h"

class EComPortError : public std::runtime_error {
  public:
    EComPortError(const QString& message, int code, const QString& detail = {})
        : std::runtime_error(message.toStdString()),
          code_(code),
          detail_(detail.isEmpty() ? message : detail) {}
    int code() const { return code_; }
    // The port library's text of the failed call ("WaitForEvent method
    // failed: Input/output error"), also when what() says it in plain words.
    QString detail() const { return detail_; }

    // The same failure told in words a user can act on (link/PortTexts.h);
    // the call's text stays the detail.
    static EComPortError explained(const EComPortError& error, const QString& words) {
        return {words, error.code(), error.detail()};
    }

    // On Windows the texts keep the "%d" of the port library: the number is
    // the error code of the failed call. Elsewhere such a number means nothing
    // to the user (nor is it the system's code); there the system's own text
    // for the failure follows the call's name instead, when there is one.
    static EComPortError open(int code, const QString& systemText = {}) {
        return make("Unable to open com port", code, systemText);
    }
    static EComPortError write(int code, const QString& systemText = {}) {
        return make("WriteFile function failed", code, systemText);
    }
    static EComPortError read(int code, const QString& systemText = {}) {
        return make("ReadFile function failed", code, systemText);
    }
    static EComPortError wait(int code, const QString& systemText = {}) {
        return make("WaitForEvent method failed", code, systemText);
    }
    static EComPortError count(int code, const QString& systemText = {}) {
        return make("ClearCommError function failed", code, systemText);
    }
    static EComPortError purge(int code, const QString& systemText = {}) {
        return make("PurgeComm function failed", code, systemText);
    }
    static EComPortError enumPorts(int code, const QString& systemText = {}) {
        return make("EnumPorts function failed", code, systemText);
    }

    // The device itself went away (an adapter pulled out, a Bluetooth link
    // dropped). On Windows the port library's text, then what it means in
    // plain words; elsewhere the plain words alone, which name the device
    // node and what to do.
    static EComPortError gone(const EComPortError& error, const QString& port) {
#ifdef Q_OS_WIN
        return {error.detail() +
                    QStringLiteral(": the interface at %1 is no longer there (unplugged?)").arg(port),
                error.code()};
#else
        const QString path = port.contains(QLatin1Char('/')) || port.contains(QLatin1Char(':'))
                                 ? port
                                 : QStringLiteral("/dev/") + port;
        return {PortGoneText(path), error.code(), error.detail()};
#endif
    }

  private:
    static EComPortError make(const char* call, int code, const QString& systemText) {
        const QString text = QString::fromLatin1(call);
#ifdef Q_OS_WIN
        (void)systemText;
        return {QStringLiteral("%1 (win error code: %2)").arg(text).arg(code), code};
#else
        return {systemText.isEmpty() ? text : text + QStringLiteral(": ") + systemText, code};
#endif
    }
    int code_;
    QString detail_;
};

class ESettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    static ESettingsError store() { return ESettingsError("Failed to store settings"); }
    static ESettingsError load() { return ESettingsError("Failed to load settings"); }
};
