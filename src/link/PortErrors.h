// Errors the serial port raises. They carry the port library's message texts
// and reach the user through the application's standard error box.
#pragma once

#include <QString>
#include <stdexcept>

class EComPortError : public std::runtime_error {
  public:
    EComPortError(const QString& message, int code)
        : std::runtime_error(message.toStdString()), code_(code) {}
    int code() const { return code_; }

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
    // dropped): the port library's text, then what it means in plain words.
    static EComPortError gone(const EComPortError& error, const QString& port) {
        return {QString::fromStdString(error.what()) +
                    QStringLiteral(": the interface at %1 is no longer there (unplugged?)").arg(port),
                error.code()};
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
};

class ESettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    static ESettingsError store() { return ESettingsError("Failed to store settings"); }
    static ESettingsError load() { return ESettingsError("Failed to load settings"); }
};
