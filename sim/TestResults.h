// What the car's monitors found: the oxygen sensor tests of service $05, the test results of
// service $06 (the K-line form with one limit, the CAN form of MIDs with records carrying their
// unit and scaling) and the permanent trouble codes of service $0A.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/Vehicle.h"

namespace elmsim {

// The answers of one ECU; empty when it has nothing for the request. `sensors` is the O2 sensor
// map of PID $13 (bit n: sensor n + 1).
std::vector<Bytes> oxygenSensorTests(const EcuState& ecu, std::uint8_t tid, std::uint8_t sensor,
                                     std::uint8_t sensors, bool can);
std::vector<Bytes> testResults(const EcuState& ecu, std::uint8_t id, bool can);
std::vector<Bytes> permanentCodes(const EcuState& ecu, bool can);

}  // namespace elmsim
