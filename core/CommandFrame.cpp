// SPDX-License-Identifier: MIT
#include "CommandFrame.h"

#include "CheckedInt16.h"

#include <algorithm>

namespace CommandFrame {

char runCommand(std::int16_t selIndex)
{
    return static_cast<char>(checkedAdd(FirstRunCommand, selIndex));
}

std::string BuildFrame(char command, std::int16_t posValue)
{
    // Held to 0..255 so three digits always fit: 300 is sent as 255, -4 as 0.
    int value = std::clamp<int>(posValue, LowestValue, HighestValue);
    std::string frame(Length, Lead);
    frame[CommandAt] = command;
    // Fills from the last byte back to ValueAt, one digit each: 42 gives '0','4','2'.
    for (std::size_t at = Length; at-- > ValueAt; value /= 10)
        frame[at] = static_cast<char>('0' + value % 10);
    return frame;
}

}  // namespace CommandFrame
