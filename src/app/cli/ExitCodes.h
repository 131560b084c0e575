// The exit statuses of torqlyn-cli, one table for every command, so that a
// script can tell a usage error from a car that did not answer. README.md
// lists them for the user.
#pragma once

namespace CliExit {

enum Code : int {
    Ok = 0,               // the command did all it was asked
    Failed = 1,           // the car, the link or the port failed, or a value was not read
    Usage = 2,            // a usage error or a bad file named on the command line
    InterfaceSilent = 3,  // the interface did not answer (the chip was not found)
    EcuSilent = 4,        // the interface answered but no ECU did
};

}  // namespace CliExit
