// SPDX-License-Identifier: MIT
#include "CellNames.h"

#include "CommandFrame.h"

#include <cstdio>

namespace CellNames {

std::string commandName(char command)
{
    // Save and Reset are tested before isRunCommand, so those two get their own names whatever
    // isRunCommand says of them.
    if (command == CommandFrame::SaveCommand)
        return "Save";
    if (command == CommandFrame::ResetCommand)
        return "Reset";
    if (!CommandFrame::isRunCommand(command))
        return "unknown";
    // The cell index splits into row and column: with four columns, cell 6 is row 1, column 2.
    const int cell = CommandFrame::cellOf(command);
    return std::string(CommandFrame::RowNames[cell / CommandFrame::Columns]) + " " +
           CommandFrame::ColumnNames[cell % CommandFrame::Columns];
}

std::string frameHex(const DecodedFrame& frame)
{
    std::string hex;
    for (const char byte : CommandFrame::BuildFrame(frame.command, static_cast<std::int16_t>(frame.value))) {
        // Room for two hex digits, a space and the terminator.
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(byte));
        hex += digits;
    }
    // Drops the space after the last byte.
    hex.pop_back();
    return hex;
}

}  // namespace CellNames
