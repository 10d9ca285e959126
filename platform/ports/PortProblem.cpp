// SPDX-License-Identifier: MIT
#include "PortProblem.h"

#include "PortHolder.h"
#include "PortOffer.h"
#include "PortWatch.h"

#include <QCoreApplication>
#include <QString>

namespace PortProblem {
namespace {

// The English sentence is the translation key under the "PortProblem" context; it comes back
// unchanged where no translation is loaded.
QString text(const char* english) { return QCoreApplication::translate("PortProblem", english); }

QString words(const std::string& utf8) { return QString::fromStdString(utf8); }

// The holder found, or the program this kind of fault is about where none was.
QString holderOr(const PortFault& fault, const char* program)
{
    // Where a holder was found, it is named through PortHolder::named; otherwise the program this
    // kind of fault usually points at is named, as given.
    return fault.holder ? words(PortHolder::named(*fault.holder)) : QString::fromLatin1(program);
}

// From what the port watch knows: a scan of its own would read every process's descriptors.
QString presentNow() { return words(PortOffer::presentNow(PortWatch::shared().known())); }

// Picks one sentence per kind of fault. Each case fills its % markers from the fault's own fields,
// so a field a kind leaves empty is either checked before use or shown as it is.
QString sentence(const PortFault& fault)
{
    using Kind = PortFault::Kind;
    const QString device = words(fault.device);
    const QString number = QString::number(fault.number);
    switch (fault.kind) {
    case Kind::NoSuchNumber:
        // The ports present are appended so that a wrong number can be corrected on the spot.
        // Getting them may wait for a scan while the window stays live.
        return text("Port %1 names no device. %2").arg(number, presentNow());
    case Kind::NoDevice:
        return text("No device %1 for port %2. %3").arg(device, number, presentNow());
    case Kind::Absent:
        return text("There is no %1 on this computer. %2").arg(device, presentNow());
    // Where no group is known, the denial is stated without advice.
    case Kind::NoPermission:
        // Serial devices belong to a group (dialout on Debian): joining it is the usual cure.
        if (fault.group.empty())
            return text("%1: permission denied.").arg(device);
        // The group goes into both %2 markers, since arg with several values replaces every
        // occurrence of each marker.
        return text("%1: permission denied. Join the %2 group: sudo usermod -aG %2 $USER, then log in again.")
            .arg(device, words(fault.group));
    case Kind::InUse:
        // Nothing to name: no holder at all, or one with neither a pid nor a lock file. Because of
        // this check, a pid-0 holder that reaches the next test always has a lock file to show.
        if (!fault.holder || (fault.holder->pid == 0 && fault.holder->lockFile.empty()))
            return text("%1 is in use by another program.").arg(device);
        if (fault.holder->pid == 0)
            return text("%1 has a lock file, %2, that names no process. If no program uses the port, remove the "
                        "file (sudo rm %2) and try again.")
                .arg(device, words(fault.holder->lockFile));
        // An empty program name is what the code above the comment marks as hidden; the pid alone
        // is then given.
        if (fault.holder->program.empty())  // its name hidden from this user
            return text("%1 is in use by the program with pid %2.").arg(device, QString::number(fault.holder->pid));
        return text("%1 is in use by %2.").arg(device, words(PortHolder::named(*fault.holder)));
    case Kind::InUseOrDenied:
        return text("%1 is in use by another program, or Windows denies access to it.").arg(device);
    case Kind::NotSerial:
        if (fault.systemWords.empty())
            return text("%1 is not a serial device.").arg(device);
        return text("%1 is not a serial port (%2).").arg(device, words(fault.systemWords));
    case Kind::NotConnected:
        return text("%1 is not connected: no device answers behind it (unplugged?).").arg(device);
    case Kind::Lost:
        return text("%1 was lost (unplugged?).").arg(device);
    case Kind::Stuck:
        // The bound's count goes straight in before "s", so a bound of 2 reads "took nothing for 2
        // s."
        return text("%1 took nothing for %2 s.").arg(device, QString::number(fault.bound.count()));
    case Kind::NotOpen:
        return text("No port is open: Run or Com opens one.");
    case Kind::System:
        // Leaves the switch for the general sentence at its end, built from the system's own
        // words.
        break;
    case Kind::AdapterTaken:
        // brltty claims the chips of cheap adapters for braille displays: removing it is the cure
        // where nobody uses one. The panel only says so.
        if (fault.holder)
            return text("The %1 adapter %2 has no port: %3, the braille display service, took it. Unless a braille "
                        "display is used: sudo apt remove brltty, then plug the adapter in again.")
                .arg(words(fault.chip), words(fault.usbId), words(PortHolder::named(*fault.holder)));
        return text("The %1 adapter %2 has no port: something took it from its driver, most often brltty, the "
                    "braille display service. Unless a braille display is used: sudo apt remove brltty, then plug "
                    "the adapter in again.")
            .arg(words(fault.chip), words(fault.usbId));
    case Kind::MaybeProbed:
        // Without a USB id, the udev advice speaks of "the device"; with one, it names the id to
        // match.
        if (fault.usbId.empty())
            return text("%1 is in use by another program: %2 may be probing it, and lets go within half a minute; "
                        "try again then. To keep ModemManager off the device, give it ID_MM_DEVICE_IGNORE in a "
                        "udev rule.")
                .arg(device, holderOr(fault, "ModemManager"));
        return text("%1 is in use by another program: %2 may be probing it, and lets go within half a minute; "
                    "try again then. To keep ModemManager off the device, give %3 ID_MM_DEVICE_IGNORE in a udev "
                    "rule.")
            .arg(device, holderOr(fault, "ModemManager"), words(fault.usbId));
    case Kind::UnseenHolder:
        // Exclusive use by a process whose descriptors this user may not read.
        return text("%1 is in use by a program the panel cannot see (another user's or root's): sudo fuser -v %1 "
                    "names it.")
            .arg(device);
    case Kind::NotInLogin:
        return text("%1: permission denied. You are in the %2 group, but this login began before you joined it: "
                    "log out and in again, or restart the computer.")
            .arg(device, words(fault.group));
    case Kind::LoginConsole:
        return text("%1 carries a login console, %2: switch it off, on a Raspberry Pi in raspi-config (Interface "
                    "Options, Serial Port: no login shell), elsewhere with sudo systemctl mask --now "
                    "serial-getty@%3.")
            .arg(device, holderOr(fault, "getty"), words(fault.device.substr(fault.device.rfind('/') + 1)));
    case Kind::SettingsNotTaken:
        return text("%1 did not take 9600 baud, 8N1, no flow control: its driver set the line otherwise.")
            .arg(device);
    }
    // Reached by System, and by any kind value that matches no case above.
    return text("%1: %2.").arg(device, words(fault.systemWords));
}

}  // namespace

// The translated sentence, converted to UTF-8.
std::string line(const PortFault& fault) { return sentence(fault).toStdString(); }

PortFailure failure(PortFault fault)
{
    // The words are made before the fault is moved into the failure; the order of evaluating the
    // arguments of a single call is unspecified, so building them inline could read a moved-from
    // fault.
    std::string words = line(fault);
    return PortFailure(std::move(fault), words);
}

}  // namespace PortProblem
