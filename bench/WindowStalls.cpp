// SPDX-License-Identifier: MIT
#include "WindowStalls.h"

#include "BenchRuntime.h"
#include "MSComm.h"
#include "PortTableLinux.h"
#include "Sermod1.h"
#include "frmVestrel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The Com prompt answered with the port already chosen, as a user would who reopens it.
class AnsweringRuntime : public BenchRuntime {
public:
    // Returning the default text answers the prompt at once with the port already chosen, and no
    // dialog waits on input.
    std::string InputBox(const std::string&, const std::string&, const std::string& defaultText) override
    {
        return defaultText;
    }
};

// Reads the far end while asked to, and notes when the first byte after each mark came.
class FarEnd {
public:
    // reader_ is declared last, so master_ and the atomics are set before the thread starts
    // running read().
    explicit FarEnd(int master) : master_(master), reader_([this] { read(); }) {}
    // The reader checks done_ at least every 5 ms, through either the poll timeout or the sleep,
    // so the join returns soon after.
    ~FarEnd()
    {
        done_ = true;
        reader_.join();
    }
    // Zero means no byte yet; the next successful read after the mark stamps the time.
    void mark() { firstAfterMark_ = 0; }
    void stopReading() { reading_ = false; }
    // Nanoseconds on the steady clock, 0 before a byte came.
    long long firstAfterMark() const { return firstAfterMark_; }

private:
    void read()
    {
        char bytes[4096];
        while (!done_) {
            pollfd readable{master_, POLLIN, 0};
            // While not reading, it sleeps without touching the master, so whatever is written
            // stays queued in the kernel.
            if (!reading_ || ::poll(&readable, 1, 5) <= 0) {
                if (!reading_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // Only the first read after a mark stamps the time; later reads just drain the line.
            if (::read(master_, bytes, sizeof bytes) > 0 && firstAfterMark_ == 0)
                firstAfterMark_ = std::chrono::steady_clock::now().time_since_epoch().count();
        }
    }

    int master_;
    std::atomic<bool> done_{false}, reading_{true};
    std::atomic<long long> firstAfterMark_{0};
    std::thread reader_;
};

// The longest the event loop went without a tick of a 1 ms timer, since the last reset.
class StallMeter {
public:
    // A 1 ms precise timer: each timeout measures the gap since the previous one and keeps the
    // longest, so a 12.4 ms gap in the event loop records 12.4.
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { longestMs = std::max(longestMs, tick()); });
        reset();
        timer_.start(1);
    }
    void reset()
    {
        clock_.start();
        longestMs = 0;
    }
    double longestMs = 0;

private:
    double tick()
    {
        const double since = double(clock_.nsecsElapsed()) / 1e6;
        clock_.start();
        return since;
    }
    QTimer timer_;
    QElapsedTimer clock_;
};

// Both arguments are nanoseconds on the steady clock.
double msSince(long long steadyNs, long long thenNs) { return double(steadyNs - thenNs) / 1e6; }
long long steadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

WindowStalls measureWindowStalls()
{
    WindowStalls figures;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // If no pseudo-terminal can be set up, the figures are returned with their -1 defaults.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return figures;
    const std::string device = ::ptsname(master);
    // Held from before the panel opens it: the bench fills the line through it to stick it.
    const int filler = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    // Raw mode, so bytes written through the filler pass without line-discipline processing.
    termios raw{};
    ::tcgetattr(filler, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(filler, TCSANOW, &raw);
    // Port 0 is used when the device has no number in the port table.
    Sermod1::ComPort = PortTable::numberOfPseudoTerminal(device).value_or(0);

    AnsweringRuntime runtime;
    frmVestrel window(runtime);
    window.show();
    FarEnd farEnd(master);
    StallMeter stalls;
    long long clickedAt = 0, phaseAt = 0;
    // Com is only passed through within a single tick, so its case does nothing.
    enum class Step { FirstByte, Streaming, Com, AfterCom, Stuck, Done } step = Step::FirstByte;
    QElapsedTimer bound;
    bound.start();
    QTimer driver;
    // A 1 ms state machine, with a 30 s cap that clicks Stop and ends the run whatever step was
    // reached.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        const long long now = steadyNow();
        if (bound.elapsed() > 30000 && step != Step::Done) {
            step = Step::Done;
            window.cmdStop_Click();
            return;
        }
        switch (step) {
        case Step::FirstByte:
            if (farEnd.firstAfterMark() != 0) {
                figures.clickToFirstByteMs = msSince(farEnd.firstAfterMark(), clickedAt);
                step = Step::Streaming;
            }
            break;
        case Step::Streaming:
            // firstAfterMark is not reset after the click, so the 300 ms count starts from the
            // first byte of the stream.
            if (msSince(now, farEnd.firstAfterMark()) >= 300) {
                figures.runMs = stalls.longestMs;
                step = Step::Com;
                stalls.reset();
                phaseAt = now;
                window.mnuCom_Click();  // handled in the stream's wait, as a click on the menu is
                step = Step::AfterCom;
            }
            break;
        case Step::AfterCom:
            if (msSince(now, phaseAt) >= 300) {
                figures.comMs = stalls.longestMs;
                farEnd.stopReading();
                // What the kernel takes from here on never reaches the far end.
                const std::string chunk(4096, 'x');
                pollfd writable{filler, POLLOUT, 0};
                // Writes 4,096-byte chunks until one fails, then single bytes until those fail,
                // and repeats while the filler turns writable again within 200 ms.
                do
                    for (const std::size_t size : {chunk.size(), std::size_t(1)})
                        while (::write(filler, chunk.data(), size) > 0) {
                        }
                while (::poll(&writable, 1, 200) > 0);
                stalls.reset();
                step = Step::Stuck;
                window.cmdStop_Click();
            }
            break;
        case Step::Stuck:
            // The step ends only once the runtime holds a message; until then the meter keeps
            // collecting the longest stall.
            if (!runtime.lastMessage.empty()) {
                figures.stuckMs = stalls.longestMs;
                figures.stuckReported = true;
                step = Step::Done;
            }
            break;
        case Step::Com:
        case Step::Done:
            break;
        }
    });
    driver.start(1);
    // The first click comes 100 ms after the window is shown; the meter is reset and the time
    // marked just before it, so startup is left out.
    QTimer::singleShot(100, &window, [&] {
        stalls.reset();
        clickedAt = steadyNow();
        farEnd.mark();
        window.findChild<QPushButton*>("cmdRun")->click();
    });
    // Each pass blocks until an event comes, and the 1 ms driver timer keeps the loop waking until
    // a step reaches Done.
    while (step != Step::Done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    driver.stop();
    // The port is closed before both pseudo-terminal descriptors are.
    window.serialControl().setPortOpen(false);
    ::close(filler);
    ::close(master);
    return figures;
}
