// SPDX-License-Identifier: MIT
#pragma once

#include "PortTable.h"

// What Linux's port table has besides: the pseudo-terminals that virtual lines are.
namespace PortTable {

// The index of a Unix98 pseudo-terminal slave (majors 136-143, 256 minors each) from its device
// number; none for any other device.
std::optional<long> pseudoTerminalIndex(unsigned major, unsigned minor);

// The number that names the given pseudo-terminal, as a user would type it.
std::optional<std::int16_t> numberOfPseudoTerminal(const std::string& path);

}  // namespace PortTable
