// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

// Where the system's own files are read: device nodes, sysfs, /proc, the group file and the
// lock files of serial lines. Every reader asks here, so a test points them all at trees of its
// own in one place.
namespace SystemRoots {

struct Roots {
    std::string devices = "/dev";
    std::string sysfs = "/sys";
    std::string proc = "/proc";
    std::string groupFile = "/etc/group";
    std::string locks = "/run/lock";
};

const Roots& current();

// While it lives, the roots are those `change` makes of the ones it found; then those again.
// Only tests move them.
class Override {
public:
    explicit Override(const std::function<void(Roots&)>& change);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    Roots found_;
};

}  // namespace SystemRoots
