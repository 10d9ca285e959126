// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

class QEventLoop;

// A wait on the window's thread that leaves the window live: it paints, its timers run, the
// system's requests (to close, to end) are answered. Clicks and keys are held, and handled in
// their order once the wait is over, so no action of the user's starts inside one half done.
// Never longer than the port's own bounds (a look into its users, a line's 2 s).
namespace EventWait {

using Clock = std::chrono::steady_clock;

// Handles events until the loop is told to quit: whatever ends the wait quits it, since a
// quit is what wakes every system's event dispatcher.
void run(QEventLoop& loop);
// Until the time comes.
void until(Clock::time_point deadline);

}  // namespace EventWait
