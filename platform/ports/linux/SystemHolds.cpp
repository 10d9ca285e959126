// SPDX-License-Identifier: MIT
#include "SystemHolds.h"

#include "LoginGroups.h"
#include "PortHolderLinux.h"
#include "UsbAdapters.h"

#include <chrono>
#include <utility>

#include <sys/stat.h>

namespace SystemHolds {
namespace {

std::string ttyName(const std::string& device) { return device.substr(device.rfind('/') + 1); }

// A number where a USB adapter's tty would be (33 on: ttyUSB, ttyACM).
bool usbPort(const std::string& device)
{
    const std::string name = ttyName(device);
    return name.starts_with("ttyUSB") || name.starts_with("ttyACM");
}

// ModemManager tries a port that may be a modem for up to half a minute after it comes: a USB
// modem-class port (ttyACM) at any time, another USB adapter only just plugged in. devtmpfs keeps
// a node's times while its device lasts, and udev sets its owner and mode at the plug: a node whose
// status changed within the last minute came lately.
bool mayBeProbed(const std::string& device)
{
    const std::string name = ttyName(device);
    if (name.starts_with("ttyACM"))
        return true;
    struct stat node {};
    if (!name.starts_with("ttyUSB") || ::stat(device.c_str(), &node) != 0)
        return false;
    const auto changed = std::chrono::system_clock::time_point(std::chrono::seconds(node.st_ctim.tv_sec));
    return std::chrono::system_clock::now() - changed < std::chrono::minutes(1);
}

}  // namespace

PortFault explained(PortFault fault)
{
    using Kind = PortFault::Kind;
    switch (fault.kind) {
    case Kind::NoDevice:
        if (usbPort(fault.device)) {
            auto taken = UsbAdapters::portsTaken();
            if (!taken.empty()) {
                PortFault cause = std::move(taken.front());
                cause.number = fault.number;
                cause.device = std::move(fault.device);
                return cause;
            }
        }
        break;
    case Kind::InUse:
        // Exclusive use by a process not found in /proc: another user's or root's. ModemManager
        // runs as root: its descriptors cannot be looked into either, only that it runs.
        if (fault.holder)
            break;
        fault.kind = Kind::UnseenHolder;
        if (mayBeProbed(fault.device))
            if (auto prober = PortHolder::running("ModemManager")) {
                fault.kind = Kind::MaybeProbed;
                fault.holder = std::move(prober);
                fault.usbId = UsbAdapters::usbIdOf(fault.device);
            }
        break;
    case Kind::NoPermission:
        // A console's getty keeps its tty root's, writable by the tty group alone.
        if (auto console = PortHolder::sessionOn(fault.device)) {
            fault.kind = Kind::LoginConsole;
            fault.holder = std::move(console);
        } else if (!fault.group.empty() && LoginGroups::joinedButNotInLogin(fault.group)) {
            fault.kind = Kind::NotInLogin;
        }
        break;
    default:
        break;
    }
    return fault;
}

}  // namespace SystemHolds
