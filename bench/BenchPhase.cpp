// SPDX-License-Identifier: MIT
#include "BenchPhase.h"

#include "ChangeDriver.h"
#include "CommandFrame.h"
#include "LineSimulator.h"
#include "RunLoop.h"
#include "Streamer.h"

#include <QTest>
#include <QTimer>

namespace {
// The driver's stop timer fires this long before the Save timer, so with a 60 s stream the last
// change can be made at most 59.95 s after measuring began.
constexpr std::chrono::milliseconds QuietBeforeSave{50};
}  // namespace

BenchPhase::BenchPhase(Streamer& streamer, LineSimulator& line, ChangeDriver& driver, Length length,
                       QObject* parent)
    : QObject(parent), streamer_(streamer), line_(line), driver_(driver), length_(length)
{
}

PhaseLog BenchPhase::run()
{
    driver_.prepare();
    line_.start();
    QTimer::singleShot(length_.warmUp, Qt::PreciseTimer, this, &BenchPhase::beginMeasuring);
    // The changes stop a little before Save: a change made in the last frame's time before it is
    // never written, and would only count as lost.
    QTimer::singleShot(length_.warmUp + length_.streaming - QuietBeforeSave, Qt::PreciseTimer, &driver_,
                       &ChangeDriver::stop);
    QTimer::singleShot(length_.warmUp + length_.streaming, Qt::PreciseTimer, this, &BenchPhase::endStream);
    streamer_.run();
    // The burst is awaited only if Save was clicked; the short-circuit avoids a burstWait-long
    // poll when endStream never ran.
    log_.burstSeen = log_.saved && waitForBurst();
    // Taken after the wait, so a change that never reached the wire is later counted as waiting
    // until this moment.
    log_.watchedUntil = PhaseLog::Clock::now();
    log_.bytesHeldAtEnd = streamer_.bytesHeld();
    log_.bytesWaitingAtEnd = line_.bytesWaiting();
    line_.stop();
    return log_;
}

// The CPU sample is taken before the driver starts, so warm-up work is left out of the streaming
// figures.
void BenchPhase::beginMeasuring()
{
    log_.streamStart = ProcessUsage::sample(line_);
    driver_.start();
}

void BenchPhase::endStream()
{
    // The driver's own stop timer has normally fired already; stopping an inactive QTimer again
    // changes nothing.
    driver_.stop();
    log_.streamEnd = ProcessUsage::sample(line_);
    // Noted before save() so that burstOnWire counts only frames written from the click on.
    framesBeforeSave_ = line_.framesSeen();
    log_.saveClicked = PhaseLog::Clock::now();
    streamer_.save();
    log_.saveReturned = PhaseLog::Clock::now();
    log_.saved = true;
}

// Counts Save frames recorded since the pre-Save mark; true once there are at least BurstFrames of
// them.
bool BenchPhase::burstOnWire() const
{
    const std::size_t seen = line_.framesSeen();
    std::size_t saveFrames = 0;
    for (std::size_t at = framesBeforeSave_; at < seen; ++at)
        if (line_.frames()[at].command == CommandFrame::SaveCommand)
            ++saveFrames;
    return saveFrames >= static_cast<std::size_t>(RunLoop::BurstFrames);
}

bool BenchPhase::waitForBurst()
{
    // Polls burstOnWire, handling events meanwhile, until it is true or burstWait milliseconds
    // have passed.
    return QTest::qWaitFor([this] { return burstOnWire(); }, static_cast<int>(length_.burstWait.count()));
}
