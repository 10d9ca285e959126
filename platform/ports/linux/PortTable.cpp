// SPDX-License-Identifier: MIT
#include "PortTableLinux.h"

#include "SystemRoots.h"

#include <array>
#include <charconv>
#include <string_view>

namespace PortTable {
namespace {

// Shared by the pts row and numberOfPseudoTerminal, which compares prefixes by content.
constexpr const char* PtsPrefix = "/pts/";

// The whole table: docs/troubleshooting.md and the manual page show it as tools/port_table prints
// it, and a test holds them to it.
constexpr std::array<Range, 6> Ranges{{
    {1, 32, "/ttyS", "built-in serial port", "built-in serial ports (COM1 is 1)"},
    {33, 32, "/ttyUSB", "USB serial adapter", "USB serial adapters (FTDI, CH340, CP210x and others)"},
    {65, 32, "/ttyACM", "USB serial device", "boards and adapters with native USB"},
    {97, 32, "/ttyAMA", "board UART", "UARTs of ARM boards"},
    {129, 32, "/rfcomm", "Bluetooth serial line", "Bluetooth serial lines (bound with rfcomm bind)"},
    {1000, 1000, PtsPrefix, "virtual line", "pseudo-terminals: virtual lines, for trying the panel without hardware"},
}};

// Half-open ranges: 1–32 are ttyS, 33 is ttyUSB0, 129–160 rfcomm, 1000–1999 pts; 0, 161–999 and
// 2000 or more match none.
const Range* rangeOf(std::int16_t number)
{
    for (const Range& range : Ranges)
        if (number >= range.first && number < range.first + range.count)
            return &range;
    return nullptr;
}

// The index after `prefix` in `path`, when `path` is exactly the prefix and a plain number.
std::optional<int> indexAfter(const std::string& path, const std::string& prefix)
{
    // At least one character must follow the prefix.
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    int index = -1;
    const char* begin = path.data() + prefix.size();
    const char* end = path.data() + path.size();
    const auto [last, error] = std::from_chars(begin, end, index);
    // from_chars takes a leading minus for int, so "-1" would parse without this check; a value
    // too large for int fails with an error.
    if (error != std::errc() || last != end || *begin == '+' || *begin == '-')
        return std::nullopt;
    // A lone "0" is kept.
    if (end - begin > 1 && *begin == '0')
        return std::nullopt;  // "ttyS01" is no device the kernel makes
    return index;
}

}  // namespace

std::span<const Range> ranges() { return Ranges; }

// For example 34 falls in the ttyUSB row at index 1, giving the devices root plus "/ttyUSB1".
std::optional<std::string> devicePath(std::int16_t number)
{
    if (const Range* range = rangeOf(number))
        return SystemRoots::current().devices + range->prefix + std::to_string(number - range->first);
    return std::nullopt;
}

std::optional<std::int16_t> numberOf(const std::string& path)
{
    for (const Range& range : Ranges) {
        const auto index = indexAfter(path, SystemRoots::current().devices + range.prefix);
        // An index past the row's count, such as ttyS40, gives no number; the loop tries the
        // remaining prefixes.
        if (index && *index < range.count)
            return static_cast<std::int16_t>(range.first + *index);
    }
    return std::nullopt;
}

std::string kindOf(std::int16_t number)
{
    const Range* range = rangeOf(number);
    // Numbers outside every row are named by the general kind.
    return range ? range->kind : "serial port";
}

std::optional<long> pseudoTerminalIndex(unsigned major, unsigned minor)
{
    constexpr unsigned FirstPtyMajor = 136, LastPtyMajor = 143;
    if (major < FirstPtyMajor || major > LastPtyMajor)
        return std::nullopt;
    // Each major holds 256 slaves: major 137 minor 4 gives (137 − 136) · 256 + 4 = 260.
    return static_cast<long>((major - FirstPtyMajor) * 256 + minor);
}

std::optional<std::int16_t> numberOfPseudoTerminal(const std::string& path)
{
    const auto number = numberOf(path);
    // rangeOf cannot be null here, since numberOf only gives numbers inside a row; a path such as
    // pts/5 yields 1005.
    if (number && rangeOf(*number)->prefix == std::string_view(PtsPrefix))
        return number;
    return std::nullopt;
}

}  // namespace PortTable
