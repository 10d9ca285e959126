// SPDX-License-Identifier: MIT
#include "DeviceEvents.h"

#include "SystemRoots.h"

#include <QSocketNotifier>

#include <array>
#include <map>
#include <memory>
#include <string_view>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// A node appearing, vanishing, being renamed or changing its attributes (such as mode or group) in
// a watched directory; the last lets a port whose permissions change after it appears be
// rescanned.
constexpr std::uint32_t DirectoryEvents = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;
// Any opening or closing of a watched device node, which is how another program taking or
// releasing a port shows.
constexpr std::uint32_t PortEvents = IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE;

// The device directory holds much besides serial ports (disks, sound, input): only names that can
// be a serial port, and every entry of the pts directory but its multiplexer, are worth a scan.
bool maySerial(const std::string& directory, std::string_view name)
{
    // Only a directory ending in "/pts" takes this branch; its slaves are bare numbers, so every
    // name but the multiplexer counts.
    if (directory.size() >= 4 && directory.compare(directory.size() - 4, 4, "/pts") == 0)
        return name != "ptmx";
    // For example "ttyUSB0", "ttyACM1" and "rfcomm0" pass, while "sda" and "snd" do not; substr
    // from 0 on a shorter name just gives the shorter name.
    return name.substr(0, 3) == "tty" || name.substr(0, 6) == "rfcomm";
}

}  // namespace

// Owns the inotify descriptor, its notifier and every watch; it exists only between start and
// stop, and destroying it ends all watching at once.
class DeviceEvents::Source {
public:
    // Watches the device directories; null where inotify is not to be had.
    static std::unique_ptr<Source> open(DeviceEvents* owner)
    {
        // Non-blocking, so the loop in readEvents ends when the queue is drained (read fails with
        // EAGAIN) rather than stalling the event loop.
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return fd < 0 ? nullptr : std::unique_ptr<Source>(new Source(owner, fd));
    }
    ~Source()
    {
        notifier_.reset();  // before the descriptor it watches goes
        ::close(fd_);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Replaces the whole set of port watches with the given devices; a device that cannot be
    // watched (gone, or not readable by this user) is skipped and gives no events.
    void watchPorts(const std::vector<std::string>& devices)
    {
        for (const auto& [watch, device] : ports_)
            ::inotify_rm_watch(fd_, watch);
        ports_.clear();
        for (const std::string& device : devices) {
            const int watch = ::inotify_add_watch(fd_, device.c_str(), PortEvents);
            if (watch >= 0)
                ports_.emplace(watch, device);
        }
    }

private:
    Source(DeviceEvents* owner, int fd)
        : fd_(fd), notifier_(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read))
    {
        // inotify does not recurse, so the pts subdirectory, where new pseudo-terminals appear,
        // needs a watch of its own; a directory that cannot be watched is skipped and the other
        // still works.
        for (const std::string& directory : {SystemRoots::current().devices, SystemRoots::current().devices + "/pts"}) {
            const int watch = ::inotify_add_watch(fd_, directory.c_str(), DirectoryEvents | IN_ONLYDIR);
            if (watch >= 0)
                directories_.emplace(watch, directory);
        }
        // The notifier is destroyed with this Source, so the lambda's captured `this` is not
        // called after the Source goes.
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, owner, [this, owner] { readEvents(*owner); });
    }

    void readEvents(DeviceEvents& owner)
    {
        bool devices = false, used = false;
        // Aligned so each record can be read in place as an inotify_event.
        alignas(inotify_event) std::array<char, 4096> buffer;
        for (ssize_t size; (size = ::read(fd_, buffer.data(), buffer.size())) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                // Each record is the fixed header plus `len` bytes of padded name: with a 16-byte
                // header and len 16, the next record starts 32 bytes on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // Events were lost, so which devices changed is unknown and a full rescan is asked
                // for.
                if (event->mask & IN_Q_OVERFLOW) {
                    devices = true;
                } else if (const auto directory = directories_.find(event->wd); directory != directories_.end()) {
                    // Events about the directory itself have no name (len 0) and are ignored.
                    devices = devices || (event->len > 0 && maySerial(directory->second, event->name));
                } else if (ports_.count(event->wd) != 0) {
                    used = used || (event->mask & PortEvents) != 0;
                }
            }
        }
        // At most one signal per batch, however many events were read.
        if (devices)
            emit owner.devicesChanged();
        else if (used)
            emit owner.portsUsed();  // a scan of the devices looks into their use as well
    }

    const int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // A directory event is told from a port event by which map holds its watch.
    std::map<int, std::string> directories_;  // watch -> directory
    std::map<int, std::string> ports_;        // watch -> device
};

DeviceEvents::DeviceEvents(QObject* parent) : QObject(parent) {}

DeviceEvents::~DeviceEvents() = default;

void DeviceEvents::start()
{
    if (!watching())
        source_ = Source::open(this);
}

// Closes the descriptor and drops every watch; after a new start, watchPorts must be called again,
// since no port watches are kept.
void DeviceEvents::stop() { source_.reset(); }

// Ignored while not watching: a list given before start is not remembered.
void DeviceEvents::watchPorts(const std::vector<std::string>& devices)
{
    if (watching())
        source_->watchPorts(devices);
}
