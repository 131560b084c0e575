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

    // The texts keep the "%d" of the port library: the number is the system's
    // (or the serial driver's) error code for the failed call.
    static EComPortError open(int code) { return make("Unable to open com port (win error code: %1)", code); }
    static EComPortError write(int code) {
        return make("WriteFile function failed (win error code: %1)", code);
    }
    static EComPortError read(int code) {
        return make("ReadFile function failed (win error code: %1)", code);
    }
    static EComPortError wait(int code) {
        return make("WaitForEvent method failed (win error code: %1)", code);
    }
    static EComPortError count(int code) {
        return make("ClearCommError function failed (win error code: %1)", code);
    }
    static EComPortError purge(int code) {
        return make("PurgeComm function failed (win error code: %1)", code);
    }
    static EComPortError enumPorts(int code) {
        return make("EnumPorts function failed (win error code: %1)", code);
    }

    // The device itself went away (an adapter pulled out, a Bluetooth link
    // dropped): the port library's text, then what it means in plain words.
    static EComPortError gone(const EComPortError& error, const QString& port) {
        return {QString::fromStdString(error.what()) +
                    QStringLiteral(": the interface at %1 is no longer there (unplugged?)").arg(port),
                error.code()};
    }

  private:
    static EComPortError make(const char* text, int code) {
        return {QString::fromLatin1(text).arg(code), code};
    }
    int code_;
};

class ESettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    static ESettingsError store() { return ESettingsError("Failed to store settings"); }
    static ESettingsError load() { return ESettingsError("Failed to load settings"); }
};
