// SPDX-License-Identifier: MIT
#pragma once

#include "PortTable.h"

#include <span>

// What Linux's port table has besides: its rows, which the documentation's tables are printed
// from, and the pseudo-terminals that virtual lines are.
namespace PortTable {

// `count` numbers from `first` name the devices `prefix`0, `prefix`1, … below /dev.
struct Range {
    int first;
    int count;
    const char* prefix;  // "/ttyUSB"
    const char* kind;    // one such port, as the offer names it
    const char* what;    // all of them, as the documentation tells the user
};

std::span<const Range> ranges();

// The index of a Unix98 pseudo-terminal slave (majors 136-143, 256 minors each) from its device
// number; none for any other device.
std::optional<long> pseudoTerminalIndex(unsigned major, unsigned minor);

// The number that names the given pseudo-terminal, as a user would type it.
std::optional<std::int16_t> numberOfPseudoTerminal(const std::string& path);

}  // namespace PortTable
