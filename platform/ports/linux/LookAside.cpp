// SPDX-License-Identifier: MIT
#include "LookAside.h"

#include "EventWait.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <exception>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

void lookAside(const std::function<void()>& look)
{
    int done[2];
    if (::pipe2(done, O_CLOEXEC) != 0)
        return look();  // no pipe to be told through: the look runs here
    std::exception_ptr thrown;
    std::thread worker([&] {
        try {
            look();
        } catch (...) {
            thrown = std::current_exception();  // thrown here instead, where it is caught
        }
        const char byte = 0;
        if (::write(done[1], &byte, 1) != 1) {
            // A pipe with room for a byte takes it; nothing else can be done from here.
        }
    });
    {
        // A byte written before the notifier is made still reads as ready.
        QEventLoop loop;
        QSocketNotifier told(done[0], QSocketNotifier::Read);
        QObject::connect(&told, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        EventWait::run(loop);
    }
    worker.join();
    ::close(done[0]);
    ::close(done[1]);
    if (thrown)
        std::rethrow_exception(thrown);
}
