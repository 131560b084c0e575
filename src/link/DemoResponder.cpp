#include "link/DemoResponder.h"

#include <QThread>
#include <array>
#include <random>

std::atomic<int> DemoDelayMs{50};

namespace {

struct TDemoRow {
    const char* command;
    const char* answer;  // nullptr: built on each request (engine speed)
};

// The answers as the chip prints them, irregular spacing and all: callers see
// exactly what the exchange makes of a real chip's text.
constexpr std::array<TDemoRow, 44> kDemoTable{{
    {"ATE0", "OK"},
    {"ATI", "ELM323 v1.1"},
    {"ATZ", "ATZ  ELM323 v1.1"},
    {"ATL0", "OK"},
    {"0100", "41 00 BE 1F E8 11"},
    {"0101", "41 01 0007 6D 00"},
    {"0103", "41 03 02 00"},
    {"0104", "41 04 00"},
    {"0105", "41 05 50"},
    {"0106", "41 06 7B"},
    {"0107", "41 07 5A"},
    {"0109", "7F 01 12"},
    {"010A", "7F 01 12"},
    {"010C", nullptr},
    {"010D", "41 0D 00"},
    {"010E", "41 0E 95"},
    {"010F", "41 0F 3A"},
    {"0110", "41 10 00 00"},
    {"0111", "41 11 00"},
    {"0112", "7F 01 12"},
    {"0113", "41 13 03"},
    {"0114", "41 14 07 80"},
    {"0115", "41 15 08 FF"},
    {"011C", "41 1C 01"},
    {"0200", "42 00 00 7E 18 00 00"},
    {"03",
     "43 01 25 07 36 04 55 43 11 07 12 99 11 98 43 94 91 99 92 A4 27 43 93 90 D4 51 E5 00 43 51 41 51 84 59 "
     "54"},
    {"04", "44"},
    {"0900", "49 00 55 00 00 00"},
    {"0902", "49 02 01 31 47 31 4A 43 35 34 34 34 52 37 32 35 32 33 36 37"},
    {"0904",
     "49 04 02 4A 4D 42 2A 33 36 37 36 31 35 30 30 00 00 00 00 4A 4D 42 2A 34 37 38 37 32 36 31 31 00 00 00 "
     "00"},
    {"0906", "49 06 02 17 91 BC 82 16 E0 62 BE"},
    // The rest of what the initialisation asks, so that a demo run ends with
    // every step read rather than with "DEMO" where a list or a bitmap belongs.
    // Freeze frame 0 (SAE J1979 service $02 on ISO 9141-2: PID, frame number,
    // data): the bitmap of "0200" again, its code P0125 (the first stored
    // code) and the values of the PIDs it names.
    {"020000", "42 00 00 7E 18 00 00"},
    {"020200", "42 02 00 01 25"},
    {"020300", "42 03 00 02 00"},
    {"020400", "42 04 00 33"},
    {"020500", "42 05 00 50"},
    {"020600", "42 06 00 80"},
    {"020700", "42 07 00 82"},
    {"020C00", "42 0C 00 11 8C"},
    {"020D00", "42 0D 00 00"},
    // No on-board test ($06) and no control test ($08) supported.
    {"0600", "46 00 00 00 00 00"},
    // One pending code, laid out as the stored ones (three a message, padded).
    {"07", "47 01 71 00 00 00 00"},
    {"0800", "48 00 00 00 00 00"},
    // The "0100" bitmap lists PID $20, the next bitmap: it lists no PID.
    {"0120", "41 20 00 00 00 00"},
}};

// One of six engine speeds, 1123 to 6738 rpm, so the gauges have something
// to show.
QString randomEngineSpeed() {
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, 5);
    const int raw = (draw(generator) + 1) * 4492;
    return QStringLiteral("410C") + QStringLiteral("%1").arg(raw, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString DemoReply(const QString& command) {
    if (const int delay = DemoDelayMs; delay > 0)
        QThread::msleep(static_cast<unsigned long>(delay));
    for (const TDemoRow& row : kDemoTable) {
        if (command == QLatin1String(row.command))
            return row.answer ? QString::fromLatin1(row.answer) : randomEngineSpeed();
    }
    return QStringLiteral("DEMO");
}
