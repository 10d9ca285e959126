// SPDX-License-Identifier: MIT
#include "EventWait.h"

#include <QEventLoop>
#include <QTimer>

namespace EventWait {

void run(QEventLoop& loop) { loop.exec(QEventLoop::ExcludeUserInputEvents); }

void until(Clock::time_point deadline)
{
    // Rounded up, so 0.3 ms left still waits 1 ms rather than returning early; a deadline already
    // passed returns without making a loop.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds(0))
        return;
    QEventLoop loop;
    // The quit is timed precisely, so the wait ends close to the deadline.
    QTimer::singleShot(left, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    run(loop);
}

}  // namespace EventWait
