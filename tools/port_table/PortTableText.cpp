// SPDX-License-Identifier: MIT
#include "PortTableText.h"

#include "PortTableLinux.h"

namespace PortTableText {
namespace {

// The last number a range covers: a range with first 1 and count 4 ends at 4.
std::string lastOf(const PortTable::Range& range) { return std::to_string(range.first + range.count - 1); }

// The number is narrowed to int16_t, and PortTable::devicePath's result is taken without a check
// for an empty value.
std::string deviceOf(int number) { return *PortTable::devicePath(static_cast<std::int16_t>(number)); }

std::string lastDeviceOf(const PortTable::Range& range) { return deviceOf(range.first + range.count - 1); }

}  // namespace

std::string markdown()
{
    std::string text = "| number | device | what it is |\n|---|---|---|\n";
    // One row per range: the first and last numbers joined by an en dash, then the device paths
    // for those two numbers in backticks, then the range's description.
    for (const PortTable::Range& range : PortTable::ranges())
        text += "| " + std::to_string(range.first) + "–" + lastOf(range) + " | `" + deviceOf(range.first) + "`–`"
            + lastDeviceOf(range) + "` | " + range.what + " |\n";
    return text;
}

std::string roff()
{
    // A tagged paragraph a row, with no space between them.
    std::string text = ".PD 0\n";
    for (const PortTable::Range& range : PortTable::ranges())
        text += ".TP 12\n" + std::to_string(range.first) + "\\(en" + lastOf(range) + "\n" + deviceOf(range.first)
            + " to " + lastDeviceOf(range) + ", " + range.what + "\n";
    // ".PD" with no argument brings back the default paragraph spacing that ".PD 0" took away.
    return text + ".PD\n";
}

}  // namespace PortTableText
