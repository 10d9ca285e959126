// SPDX-License-Identifier: MIT
#pragma once

#include "PortFault.h"

#include <optional>
#include <string>

// The lock files through which programs on serial lines (minicom, cu) keep out of each other's
// way, root's among them, which the kernel's exclusive use does not stop: LCK..ttyUSB0 in
// /run/lock, holding its program's pid in ASCII (ten digits and a newline; some programs write
// their name and user after it) or, from older programs, as a binary int. A lock whose program has
// ended is stale and counts for nothing.
class UucpLock {
public:
    UucpLock() = default;
    // Locks `device` for this process, unless another program's lock keeps it: then holder()
    // names that program. Where no lock can be made (a directory not this user's to write in),
    // nothing is locked and nothing said unless another program's lock is there.
    explicit UucpLock(const std::string& device);
    ~UucpLock();
    UucpLock(UucpLock&& other) noexcept;
    UucpLock& operator=(UucpLock&& other) noexcept;

    // The program whose lock kept this one from being taken: a live one, or one known only by a
    // lock that names no process (pid 0, see PortFault::Holder).
    const std::optional<PortFault::Holder>& holder() const { return holder_; }

private:
    void release();

    std::string path_;  // the lock this process made, none if it made none
    std::optional<PortFault::Holder> holder_;
};
