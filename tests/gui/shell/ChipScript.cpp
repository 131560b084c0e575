/*
 * Answers the chip's commands from fixed strings, with one silence flag shared by every copy of
 * the returned function.
 */
#include "ChipScript.h"

#include <memory>

TPortScript ChipScript(const QString& silentFrom) {
    auto silent = std::make_shared<bool>(false);
    return [silentFrom, silent](const QString& command) -> QByteArray {
        if (command == silentFrom)
            *silent = true;
        if (*silent)
            return {};
        if (command == QLatin1String("ATZ"))
            return "\r\rELM323 v1.1\r\r>";
        if (command == QLatin1String("ATI"))
            return "ELM323 v1.1\r\r>";
        // Comes after ATZ and ATI, which this prefix would match too.
        if (command.startsWith(QLatin1String("AT")))
            return "OK\r\r>";
        return "NO DATA\r\r>";
    };
}
