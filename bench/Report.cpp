// SPDX-License-Identifier: MIT
#include "Report.h"

#include "BenchOptions.h"
#include "CommandFrame.h"
#include "MachineInfo.h"

#include <cstdarg>
#include <cstdio>
#include <functional>

namespace {

// Binary units: 1 MiB is 1,048,576 bytes.
constexpr double MiB = 1024.0 * 1024.0;
constexpr double KiB = 1024.0;

using Phases = std::vector<PhaseFigures>;
using Cell = std::function<std::string(const PhaseFigures&)>;

// Formats into a fixed 256-byte buffer; vsnprintf cuts longer output short and still ends it with
// a NUL.
std::string format(const char* pattern, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

// The precision is passed as an argument to the format, so number(3.14159, 2) gives "3.14".
std::string number(double value, int decimals = 1) { return format("%.*f", decimals, value); }

// Builds one Markdown table row, e.g. {"a","b"} becomes "| a | b |\n".
std::string line(const std::vector<std::string>& cells)
{
    std::string text = "|";
    for (const std::string& cell : cells)
        text += " " + cell + " |";
    return text + "\n";
}

// The label comes first, then one cell per phase in order, then the target, so every row has as
// many cells as the header.
std::string row(const Phases& phases, const std::string& figure, const Cell& cell, const std::string& target)
{
    std::vector<std::string> cells{figure};
    for (const PhaseFigures& phase : phases)
        cells.push_back(cell(phase));
    cells.push_back(target);
    return line(cells);
}

// A latency of a phase whose changes did not all reach the wire is a lower bound.
Cell ms(double Spread::*which, Spread PhaseFigures::*spread)
{
    // The member pointers are captured by value; the cell reads phase.*spread and then its .*which
    // field, marking the value with "≥ " when it is a lower bound.
    return [=](const PhaseFigures& phase) {
        return (phase.latenciesAreLowerBounds() ? "≥ " : "") + number(phase.*spread.*which, 2);
    };
}

// With no burst time recorded, it shows when the burst was due instead, in whole seconds.
std::string burstOnWire(const PhaseFigures& phase)
{
    if (phase.burstOnWireMs)
        return number(*phase.burstOnWireMs);
    return "not in wait; due at " + number(phase.burstDueMs / 1000.0, 0) + " s";
}

double growthKiB(const PhaseFigures& phase)
{
    // Both sizes become double before the subtraction, so a shrink shows as a negative number of
    // KiB.
    return (static_cast<double>(phase.residentEnd) - static_cast<double>(phase.residentStart)) / KiB;
}

// Empty for a phase with no stall, "at once" when no second after the stall stayed above normal,
// and prefixed "not by the end, ≥" when the last slow second ran up to the Save click.
std::string recovery(const PhaseFigures& phase)
{
    if (!phase.stallMs)
        return "";
    if (!phase.recoveredAfterSeconds)
        return "at once";
    return (phase.recoveredInPhase ? "" : "not by the end, ≥ ") + number(*phase.recoveredAfterSeconds, 1) + " s";
}

// The rule row right-aligns the phase columns with "---:" and leaves the figure and target columns
// at the default.
std::string header(const BenchOptions& options, const Phases& phases)
{
    std::vector<std::string> names{"figure"}, rule{"---"};
    for (const PhaseFigures& phase : phases) {
        names.push_back(phase.name);
        rule.push_back("---:");
    }
    names.push_back("target");
    rule.push_back("---");
    return format("Run: %s, seed %u.\nMachine: %s\n\n", options.mode.c_str(), options.seed,
                  MachineInfo::describe().c_str())
        + line(names) + line(rule);
}

std::string rateRows(const Phases& phases)
{
    // The limit is the integer quotient of 960 bytes a second by the frame length.
    return row(phases, "streamed (s)", [](const PhaseFigures& p) { return number(p.streamSeconds, 0); }, "")
        + row(phases, format("frames a second on the wire (limit %zu)", 960 / CommandFrame::Length),
              [](const PhaseFigures& p) { return number(p.framesPerSecond, 2); }, "≥ 189.5 at nominal");
}

std::string latencyRows(const Phases& phases)
{
    // A pointer-to-member pair picks both the spread and its statistic, so one ms() helper serves
    // the latency and excess rows alike.
    return row(phases, "changes made / on the wire by the end",
               [](const PhaseFigures& p) { return std::to_string(p.changes) + " / " + std::to_string(p.changesCarried); },
               "")
        + row(phases, "  of which overtaken by the next change first",
              [](const PhaseFigures& p) { return std::to_string(p.changesSuperseded); }, "")
        + row(phases, "change to first byte on the wire, median (ms)", ms(&Spread::median, &PhaseFigures::latency), "≤ 5.5")
        + row(phases, "change to first byte on the wire, p99 (ms)", ms(&Spread::p99, &PhaseFigures::latency), "≤ 9")
        + row(phases, "change to first byte on the wire, max (ms)", ms(&Spread::max, &PhaseFigures::latency), "≤ 20")
        + row(phases, "floor the line allowed, median / p99 (ms)",
              [](const PhaseFigures& p) { return number(p.floor.median, 2) + " / " + number(p.floor.p99, 2); }, "")
        + row(phases, "excess over the floor, median (ms)", ms(&Spread::median, &PhaseFigures::excess), "")
        + row(phases, "excess over the floor, p99 (ms)", ms(&Spread::p99, &PhaseFigures::excess), "")
        + row(phases, "excess over the floor, max (ms)", ms(&Spread::max, &PhaseFigures::excess), "");
}

std::string windowRows(const Phases& phases)
{
    // Each window cell shows the p99 and the maximum, separated by a slash.
    const auto pair = [](const Spread& spread) { return number(spread.p99, 2) + " / " + number(spread.max, 2); };
    // The sign is always printed, so a window that got faster shows as a negative difference.
    return row(phases, "first and last window (s)", [](const PhaseFigures& p) { return number(p.windowSeconds, 0); }, "")
        + row(phases, "  latency in the first window, p99 / max (ms)",
              [&](const PhaseFigures& p) { return pair(p.firstWindow); }, "")
        + row(phases, "  latency in the last window, p99 / max (ms)",
              [&](const PhaseFigures& p) { return pair(p.lastWindow); }, "")
        + row(phases, "  p99 last minus first (ms)",
              [](const PhaseFigures& p) { return format("%+.2f", p.lastWindow.p99 - p.firstWindow.p99); },
              "within ±2")
        + row(phases, "far end stopped reading (ms)",
              [](const PhaseFigures& p) { return p.stallMs ? number(*p.stallMs, 0) : std::string(); }, "")
        + row(phases, "  back to normal latency after", recovery, "≤ 20 s");
}

std::string cpuRows(const Phases& phases)
{
    // The panel's share is not measured on its own: it is the process total minus the reader's.
    return row(phases, "CPU of the process while streaming (% of a core)",
               [](const PhaseFigures& p) { return number(p.processCpuPercent, 2); }, "")
        + row(phases, "  of which the line simulator's reader",
              [](const PhaseFigures& p) { return number(p.readerCpuPercent, 2); }, "")
        + row(phases, "  of which the panel (the rest)", [](const PhaseFigures& p) { return number(p.panelCpuPercent, 2); },
              "≤ 2.5");
}

std::string memoryRows(const Phases& phases)
{
    // Resident memory is shown in MiB at the start, but growth in KiB, so a small drift stays
    // visible.
    return row(phases, "resident memory at stream start (MiB)",
               [](const PhaseFigures& p) { return number(static_cast<double>(p.residentStart) / MiB, 2); }, "")
        + row(phases, "growth while streaming (KiB)", [](const PhaseFigures& p) { return number(growthKiB(p), 0); },
              "flat (< 1024 over 10 min)");
}

std::string burstRows(const Phases& phases)
{
    // Three decimals, since the click's return is expected to take well under 5 ms.
    return row(phases, "Save burst accepted: the click's return (ms)",
               [](const PhaseFigures& p) { return number(p.burstAcceptedMs, 3); }, "< 5")
        + row(phases, "Save burst on the wire whole (ms)", burstOnWire, "");
}

std::string notes(const Phases& phases)
{
    // Each phase adds a clause ending in ';' and the last character becomes '.'; with no phases,
    // the closing ':' is turned into '.' instead.
    std::string text = "\nLine simulator, by phase:";
    for (const PhaseFigures& phase : phases)
        text += format(" %s: latest wake-up %.2f ms, malformed bytes %zu, frames not recorded %zu;", phase.name.c_str(),
                       phase.latestReaderWakeMs, phase.malformedBytes, phase.framesDropped);
    text.back() = '.';
    return text + "\n";
}

}  // namespace

namespace Report {

// The sections are joined in a fixed order under one header, so every row lines up with the phase
// columns it defines.
std::string table(const BenchOptions& options, const Phases& phases)
{
    return header(options, phases) + rateRows(phases) + latencyRows(phases) + windowRows(phases) + cpuRows(phases)
        + memoryRows(phases) + burstRows(phases) + notes(phases);
}

}  // namespace Report
