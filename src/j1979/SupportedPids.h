// Which PIDs of a service the vehicle supports: the bitmap that PID $00 of a
// service returns, its request and decoding, and the check that an ECU answers.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The last PID of services $01 and $02 that the sensor table knows.
inline constexpr int kLastPid = 0xC4;

// Index i is PID i + 1 ($01 to $C4); PID $00 has no entry. The bitmaps of
// services $06, $08 and $09 fill only $01 to $20.
struct TSupportedPids {
    std::array<bool, kLastPid> Flags{};
    bool& operator[](int index) { return Flags[static_cast<std::size_t>(index)]; }
    bool operator[](int index) const { return Flags[static_cast<std::size_t>(index)]; }
    bool operator==(const TSupportedPids&) const = default;
};

// Sends service + "00" (+ frame for service "02") and fills flags. For
// services "01" and "02" the bitmaps at $20, $40 ... $C0 follow, each asked
// for only when the one before lists it; a PID past $C4 that one lists is
// written to the log, since no row here shows it. A reply
// without the bitmap gives 32 false flags; a bitmap cut short or holding
// non-hex characters raises EConvertError once the flags of the bytes before
// the bad one are stored.
void ReadSupportedPids(const QString& service, const QString& frame, TSupportedPids& flags);
// The decoding half of ReadSupportedPids, for one ECU's reply.
void DecodeSupportedPids(const QString& service, const QString& reply, TSupportedPids& flags);
// The bitmaps of every ECU that answered, joined: a PID is supported when any
// ECU supports it.
void DecodeSupportedPids(const QString& service, const QStringList& messages, TSupportedPids& flags);

// The bitmap at base ($20, $40 ... $C0) of one ECU's answer (code "41" or
// "42" with base, a frame byte after it for service "02") into the flags of
// PIDs base + 1 to base + 32 that exist here; those beyond $C4 that it lists
// go to beyond. False when the answer does not carry the whole bitmap.
bool DecodeSupportedPidsAt(const QString& service, int base, const QString& message, TSupportedPids& flags,
                           QList<int>* beyond = nullptr);

// Pid "01" to "C4"; any other PID is not supported (no flag to read).
bool IsPidSupported(const TSupportedPids& flags, const QString& pid);

// Up to three "0100" requests; true at the first reply holding "41".
bool CheckEcuPresent();
