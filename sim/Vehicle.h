// The car behind the chip: its ECUs, their trouble codes, freeze frame and identity, and their
// answers to SAE J1979 requests over the K-line or CAN.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sim/DriveCycle.h"
#include "sim/Scenario.h"

namespace elmsim {

// One message on the bus: the sender (its K-line address and CAN identifier) and the data bytes
// (service byte first, no header).
struct EcuMessage {
    std::uint8_t address = 0;
    Bytes data;
    std::uint32_t canId = 0x7E8;  // 11-bit, or on a 29-bit car 18 DA F1 and its address
    std::size_t place = 0;        // the sender's place on the bus, 0 for the first ECU
    int answerMs = -1;            // its answer time as the scenario sets it; -1: the chip's default
};

struct EcuState {
    EcuConfig config;
    std::vector<std::uint16_t> stored;
    std::vector<std::uint16_t> pending;
    bool mil = false;
    bool frameStored = false;
    std::uint16_t frameCode = 0;
    std::map<std::uint8_t, Bytes> frame;  // PID -> frozen data bytes
    double clearedAt = -1;                // drive time of the last $04, -1 never
    int clears = 0;
};

class Vehicle {
  public:
    explicit Vehicle(const Scenario& scenario);

    // Every answer to one request, ECU by ECU in bus order; empty when no ECU answers.
    std::vector<EcuMessage> request(const Bytes& req, double t);

    bool ignition() const { return ignition_; }
    bool can() const { return can_; }
    const std::vector<EcuState>& ecus() const { return ecus_; }
    EngineState engine(double t) const;

    // Service $01 data bytes of a PID at time t (model or scenario value); empty: the ECU has none.
    Bytes pidData(const EcuState& ecu, std::uint8_t pid, double t) const;

  private:
    // One ECU's answer: its messages, a negative response, or nothing.
    std::vector<Bytes> answer(EcuState& ecu, const Bytes& req, double t) const;
    Bytes monitorStatus(const EcuState& ecu, double t) const;

    std::vector<EcuState> ecus_;
    double ambientC_;
    std::uint32_t seed_;
    bool ignition_;
    bool can_;
    Protocol protocol_;
};

// PIDs with a model in the simulator (service $01), so a scenario may list them without a value.
bool pidHasModel(std::uint8_t pid);

}  // namespace elmsim
