// SPDX-License-Identifier: MIT
#include "WireMonitor.h"

#include "CellNames.h"
#include "CommandFrame.h"

namespace {

// A frame older than 1000 Time units no longer counts toward the frames-per-second rate.
constexpr WireMonitor::Time RateWindow{1000};

std::string describe(const DecodedFrame& frame)
{
    return "value " + std::to_string(frame.value) + " (" + CellNames::frameHex(frame) + ")";
}

}  // namespace

std::vector<std::string> WireMonitor::take(const unsigned char* bytes, std::size_t count, Time now)
{
    // Calling idle first means a quiet gap before these bytes closes the previous burst and
    // reports its garbage before any new frame is logged.
    std::vector<std::string> log = idle(now);
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<DecodedFrame> frame = decoder_.take(bytes[i]);
        // Called after every byte, so malformed bytes counted so far are pending before takeFrame
        // sees the frame that follows them.
        noteMalformed();
        if (frame)
            takeFrame(*frame, now, log);
    }
    // Only a call that brought bytes moves the quiet timer. An empty call leaves it alone, so
    // polling with no data still lets the quiet moment arrive.
    if (count > 0)
        lastByte_ = now;
    return log;
}

std::vector<std::string> WireMonitor::idle(Time now)
{
    std::vector<std::string> log;
    // Before any byte has arrived, nothing ends. Once cleared, repeated idle calls find no burst
    // and no pending bytes, so they log nothing more.
    if (lastByte_ && now - *lastByte_ >= QuietMoment) {
        endBurst(log);
        reportMalformed(log);
    }
    return log;
}

std::vector<std::string> WireMonitor::panelConnected()
{
    connected_ = true;
    return {"panel connected"};
}

std::vector<std::string> WireMonitor::panelDisconnected()
{
    std::vector<std::string> log;
    endBurst(log);
    // A frame begun when the panel let go will never be finished.
    const std::size_t cutShort = decoder_.bytesInFrame();
    // The decoder is about to be replaced, so its running count and the cut-short bytes go into
    // malformedBefore_. malformedSeen_ goes back to zero to match the fresh decoder's count.
    // frames_ is not reset, so the frame total spans connections.
    malformedPending_ += cutShort;
    reportMalformed(log);
    malformedBefore_ += decoder_.malformedBytes() + cutShort;
    decoder_ = FrameDecoder{};
    malformedSeen_ = 0;
    current_.reset();
    recentFrames_.clear();
    lastByte_.reset();
    connected_ = false;
    log.push_back("panel disconnected");
    return log;
}

void WireMonitor::takeFrame(const DecodedFrame& frame, Time now, std::vector<std::string>& log)
{
    // Garbage between two frames ends a burst: the frames around it were not consecutive.
    if (malformedPending_ > 0) {
        endBurst(log);
        reportMalformed(log);
    }
    ++frames_;
    recentFrames_.push_back(now);
    // The just-pushed time is never dropped, because its difference from itself is 0, so front()
    // always has an element. With now at 2500, every entry at 1500 or earlier goes.
    while (now - recentFrames_.front() >= RateWindow)
        recentFrames_.pop_front();

    // A frame that differs from the burst's frame closes the burst before this frame is counted.
    if (burst_ && !(burst_->frame == frame))
        endBurst(log);
    // Burst commands are counted, not logged one by one. Any other frame is logged only when it
    // differs from the last one, so a steady stream of one frame logs a single line.
    if (CommandFrame::isBurstCommand(frame.command)) {
        if (!burst_)
            burst_ = Burst{frame, 0};
        ++burst_->count;
    } else if (!current_ || !(*current_ == frame)) {
        log.push_back("command " + CellNames::commandName(frame.command) + ", " + describe(frame));
    }
    current_ = frame;
}

void WireMonitor::noteMalformed()
{
    const std::size_t counted = decoder_.malformedBytes();
    // The decoder's count is cumulative, so only the growth since the last look is added. If 3
    // were seen and the count is now 5, 2 more are pending.
    malformedPending_ += counted - malformedSeen_;
    malformedSeen_ = counted;
}

void WireMonitor::endBurst(std::vector<std::string>& log)
{
    if (!burst_)
        return;
    log.push_back(CellNames::commandName(burst_->frame.command) + " burst of " + std::to_string(burst_->count) +
                  " frames, " + describe(burst_->frame));
    burst_.reset();
}

void WireMonitor::reportMalformed(std::vector<std::string>& log)
{
    if (malformedPending_ == 0)
        return;
    log.push_back("warning: " + std::to_string(malformedPending_) + " bytes skipped, not well-formed frames");
    malformedPending_ = 0;
}

std::size_t WireMonitor::framesInLastSecond(Time now) const
{
    std::size_t count = 0;
    // Entries are tested against this now rather than counted by size, because entries left by the
    // trim in takeFrame can be old relative to a later status time.
    for (const Time arrived : recentFrames_)
        if (now - arrived < RateWindow)
            ++count;
    return count;
}

std::string WireMonitor::statusLine(Time now) const
{
    std::string line;
    if (current_) {
        line = CellNames::commandName(current_->command) + " " + std::to_string(current_->value) + " | " +
               CellNames::frameHex(*current_);
        if (burst_)
            line += " | burst " + std::to_string(burst_->count);
    } else {
        line = "no frame yet";
    }
    line += " | " + std::to_string(framesInLastSecond(now)) + " frames/s | " + std::to_string(frames_) +
            " frames | " + std::to_string(malformedBytes()) + " bad bytes | ";
    line += connected_ ? "panel connected" : "waiting for the panel";
    return line;
}
