// SPDX-License-Identifier: MIT
#include "EventWait.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace EventWait {
namespace {

constexpr auto Events = QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents;

}  // namespace

void until(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(Events);
}

void until(Clock::time_point deadline, const std::function<bool()>& done)
{
    // The timer's event ends the wait for more at the deadline; one that came a little early is
    // started again for the rest.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (auto now = Clock::now(); !done() && now < deadline; now = Clock::now()) {
        if (!wake.isActive())
            wake.start(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
        QCoreApplication::processEvents(Events);
    }
}

void aside(const std::function<void()>& work)
{
    std::atomic<bool> done = false;
    std::exception_ptr thrown;
    // The object that lives on this thread is told when the work is done, so that the wait wakes.
    QObject here;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();  // thrown here instead, where it is caught
        }
        done = true;
        QMetaObject::invokeMethod(&here, [] {}, Qt::QueuedConnection);
    });
    until([&] { return done.load(); });
    worker.join();
    if (thrown)
        std::rethrow_exception(thrown);
}

}  // namespace EventWait
