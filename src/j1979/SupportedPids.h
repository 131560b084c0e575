// Which PIDs of a service the vehicle supports: the bitmap that PID $00 of a
// service returns, its request and decoding, and the check that an ECU answers.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Index i is PID i + 1 ($01 to $20); PID $00 has no entry.
struct TSupportedPids {
    std::array<bool, 32> Flags{};
    bool& operator[](int index) { return Flags[static_cast<std::size_t>(index)]; }
    bool operator[](int index) const { return Flags[static_cast<std::size_t>(index)]; }
    bool operator==(const TSupportedPids&) const = default;
};

// Sends service + "00" (+ frame for service "02") and fills flags. A reply
// without the bitmap gives 32 false flags; a bitmap cut short or holding
// non-hex characters raises EConvertError once the flags of the bytes before
// the bad one are stored.
void ReadSupportedPids(const QString& service, const QString& frame, TSupportedPids& flags);
// The decoding half of ReadSupportedPids, for one ECU's reply.
void DecodeSupportedPids(const QString& service, const QString& reply, TSupportedPids& flags);
// The bitmaps of every ECU that answered, joined: a PID is supported when any
// ECU supports it.
void DecodeSupportedPids(const QString& service, const QStringList& messages, TSupportedPids& flags);

// Pid "01" to "20"; any other PID is not supported (no flag to read).
bool IsPidSupported(const TSupportedPids& flags, const QString& pid);

// Up to three "0100" requests; true at the first reply holding "41".
bool CheckEcuPresent();
