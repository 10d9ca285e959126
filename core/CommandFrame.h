// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The one message the controller understands: a zero byte, a command character and the value as
// three ASCII digits. No terminator, no checksum, no answer. Whatever writes, reads or names a
// frame takes its facts from here, so that a change to the frame is made in this one place.
namespace CommandFrame {

inline constexpr std::size_t Length = 5;
inline constexpr char Lead = '\0';
// Where the command and the value's first digit stand.
inline constexpr std::size_t CommandAt = 1;
inline constexpr std::size_t ValueAt = 2;
inline constexpr std::size_t ValueDigits = Length - ValueAt;
inline constexpr int LowestValue = 0;
inline constexpr int HighestValue = 255;

// The grid the run commands address: servos in rows, modes in columns.
inline constexpr int Rows = 4;
inline constexpr int Columns = 4;
inline constexpr int Cells = Rows * Columns;
inline constexpr const char* RowNames[Rows] = {"Servo 1", "Servo 2", "Servo 3", "Servo 4"};
inline constexpr const char* ColumnNames[Columns] = {"Off", "On", "Spd 0", "Spd 1"};

// One letter per cell, row by row; Save and Reset lie outside them.
inline constexpr char FirstRunCommand = 'A';
inline constexpr char LastRunCommand = static_cast<char>(FirstRunCommand + Cells - 1);
inline constexpr char SaveCommand = '@';
inline constexpr char ResetCommand = '#';

constexpr bool isRunCommand(char command) { return command >= FirstRunCommand && command <= LastRunCommand; }
constexpr bool isBurstCommand(char command) { return command == SaveCommand || command == ResetCommand; }
// The cell a run command selects, row * Columns + column.
constexpr int cellOf(char command) { return command - FirstRunCommand; }

// FirstRunCommand for cell 0 up to LastRunCommand for the last cell.
char runCommand(std::int16_t selIndex);

// posValue is the scroll bar's LowestValue..HighestValue; anything outside is held to that range
// so that a frame is always Length bytes.
std::string BuildFrame(char command, std::int16_t posValue);

}  // namespace CommandFrame
