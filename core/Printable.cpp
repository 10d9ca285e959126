// SPDX-License-Identifier: MIT
#include "Printable.h"

#include <cstddef>

namespace {

// The length of the well-formed UTF-8 character at the start of `text` and its first code
// point's value, or 0 for a byte that begins none (overlong forms and surrogates included).
std::size_t characterAt(std::string_view text, char32_t& point)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    }
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    return length;
}

}  // namespace

std::string printable(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        char32_t point = 0;
        const std::size_t length = characterAt(text, point);
        if (length == 0) {
            shown += "\uFFFD";
            text.remove_prefix(1);
            continue;
        }
        const bool control = point < 0x20 || (point >= 0x7F && point < 0xA0);
        shown += control ? std::string_view(" ") : text.substr(0, length);
        text.remove_prefix(length);
    }
    return shown;
}
