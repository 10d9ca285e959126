// SPDX-License-Identifier: MIT
#include "EventWait.h"

#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <thread>

namespace EventWait {

void run(QEventLoop& loop) { loop.exec(QEventLoop::ExcludeUserInputEvents); }

void until(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds(0))
        return;
    QEventLoop loop;
    QTimer::singleShot(left, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    run(loop);
}

void aside(const std::function<void()>& work)
{
    std::exception_ptr thrown;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();  // thrown here instead, where it is caught
        }
        // Queued, so that a quit that comes before the loop runs still ends it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    run(loop);
    worker.join();
    if (thrown)
        std::rethrow_exception(thrown);
}

}  // namespace EventWait
