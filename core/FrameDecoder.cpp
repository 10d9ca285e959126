// SPDX-License-Identifier: MIT
#include "FrameDecoder.h"

namespace {

bool isCommand(unsigned char byte)
{
    const auto command = static_cast<char>(byte);
    return CommandFrame::isRunCommand(command) || CommandFrame::isBurstCommand(command);
}

bool isDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

bool FrameDecoder::fits(unsigned char byte) const
{
    // Position decides what fits: the lead zero first, then a run, Save or Reset command, then
    // digits.
    if (filled_ < CommandFrame::CommandAt)
        return byte == static_cast<unsigned char>(CommandFrame::Lead);
    if (filled_ < CommandFrame::ValueAt)
        return isCommand(byte);
    return isDigit(byte);
}

std::optional<DecodedFrame> FrameDecoder::take(unsigned char byte)
{
    if (!fits(byte)) {
        // The begun frame's bytes all count as malformed; a non-zero byte counts too, while a zero
        // restarts at position 0.
        malformed_ += filled_;
        filled_ = 0;
        // A zero byte out of place is where the next frame begins, not more garbage.
        if (byte != static_cast<unsigned char>(CommandFrame::Lead)) {
            ++malformed_;
            return std::nullopt;
        }
    }
    bytes_[filled_++] = byte;
    if (filled_ < bytes_.size())
        return std::nullopt;
    // Reset before decoding, so the next byte starts a frame even when complete() rejects this
    // one.
    filled_ = 0;
    return complete();
}

std::optional<DecodedFrame> FrameDecoder::complete()
{
    int value = 0;
    for (std::size_t at = CommandFrame::ValueAt; at < bytes_.size(); ++at)
        value = value * 10 + (bytes_[at] - '0');
    // Three digits reach 999; anything over HighestValue, such as 300, makes all five bytes
    // malformed.
    if (value > CommandFrame::HighestValue) {
        malformed_ += bytes_.size();
        return std::nullopt;
    }
    return DecodedFrame{static_cast<char>(bytes_[CommandFrame::CommandAt]), value};
}
