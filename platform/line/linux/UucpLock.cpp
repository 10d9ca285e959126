// SPDX-License-Identifier: MIT
#include "UucpLock.h"

#include "PortHolderLinux.h"
#include "Printable.h"
#include "SystemRoots.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock file without a pid may be one another program is writing at this moment (minicom
// creates its lock, then writes it): for so long after it was made it counts as held, and after
// that as left behind.
constexpr auto BeingWritten = std::chrono::seconds(5);

// What a lock file holds: its pid, 0 where it names none, and the program written after the pid
// where there is one (minicom has written "%10ld minicom %.20s\n": its pid, its name, its user).
struct Content {
    pid_t pid = 0;
    std::string program;
};

// The old binary int of four bytes, which always holds a NUL byte (pids stay below 2^22) where
// text never does; or ASCII digits after blanks, anything after them.
Content contentOf(std::string_view text)
{
    Content content;
    if (text.size() == sizeof(int) && text.find('\0') != std::string_view::npos) {
        int binary = 0;
        std::memcpy(&binary, text.data(), sizeof binary);
        content.pid = std::max(binary, 0);
        return content;
    }
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    long pid = 0;
    const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return content;
    content.pid = static_cast<pid_t>(pid);
    std::string_view rest = text.substr(static_cast<std::size_t>(last - text.data()));
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    content.program = printable(rest.substr(0, std::min(rest.find_first_of(" \t\n"), rest.size())));
    return content;
}

// A lock file as found: its content, and which file it was, so that only that one is removed.
struct Found {
    bool exists = false;
    Content content;
    struct stat file {};
};

// Opened without following a link and without blocking (a fifo planted under the name would keep
// the window's thread waiting); what is no regular file, or may not be read, names no pid.
Found look(const std::string& path)
{
    Found found;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        found.exists = errno != ENOENT && ::lstat(path.c_str(), &found.file) == 0;
        return found;
    }
    found.exists = ::fstat(fd, &found.file) == 0;
    char text[64];
    const ssize_t size = S_ISREG(found.file.st_mode) ? ::read(fd, text, sizeof text) : 0;
    ::close(fd);
    if (size > 0)
        found.content = contentOf(std::string_view(text, static_cast<std::size_t>(size)));
    return found;
}

// Another program's lock keeps the port where its program runs, or where it names none and may
// be being written; then the holder is named. A lock naming a process that has ended is stale
// and counts for nothing, and so does one naming this process, which never opens a device twice.
std::optional<PortFault::Holder> holderOf(const Found& found, const std::string& path)
{
    const pid_t pid = found.content.pid;
    if (!found.exists || pid == ::getpid() || (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH))
        return std::nullopt;
    PortFault::Holder holder;
    if (pid > 0) {
        holder.pid = static_cast<int>(pid);
        holder.program = PortHolder::programOf(holder.pid);
        if (holder.program.empty())  // /proc hides it from this user
            holder.program = found.content.program;
        return holder;
    }
    const auto made = std::chrono::system_clock::time_point(std::chrono::seconds(found.file.st_mtim.tv_sec));
    const auto age = std::chrono::system_clock::now() - made;
    if (age > BeingWritten || age < -BeingWritten)
        holder.lockFile = path;
    return holder;
}

// The stale lock found, removed unless another program replaced it since.
bool removeStale(const std::string& path, const Found& found)
{
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && now.st_dev == found.file.st_dev && now.st_ino == found.file.st_ino
        && ::unlink(path.c_str()) == 0;
}

// This process's lock is removed only while it names this process: another program that took the
// name over keeps it.
void removeOwn(const std::string& path)
{
    if (look(path).content.pid == ::getpid())
        ::unlink(path.c_str());
}

// The locks this process made. exit() (Qt's answer to a display connection that broke) runs no
// destructor of a port still open, so the locks left are removed then. Each lock is removed only
// by the process that made it, never by one forked from it.
class Held {
public:
    static Held& instance()
    {
        // Never destroyed: a port may still close during the static destructors.
        static Held* held = [] {
            auto* made = new Held;
            std::atexit([] { instance().removeAll(); });
            return made;
        }();
        return *held;
    }
    void add(const std::string& path)
    {
        const std::lock_guard lock(mutex_);
        paths_[path] = ::getpid();
    }
    void remove(const std::string& path)
    {
        const std::lock_guard lock(mutex_);
        if (const auto held = paths_.find(path); held != paths_.end()) {
            if (held->second == ::getpid())
                removeOwn(path);
            paths_.erase(held);
        }
    }
    void removeAll()
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [path, owner] : paths_)
            if (owner == ::getpid())
                removeOwn(path);
        paths_.clear();
    }

private:
    std::mutex mutex_;
    std::map<std::string, pid_t> paths_;
};

// This process's lock, written whole under a name of its own before it is linked into place, so
// that no program finds it without its pid. The name is made afresh: a file or link planted under
// it is never written through. Readable by all, whatever the umask.
bool writeOwn(const std::string& whole)
{
    ::unlink(whole.c_str());  // one an ended process of this pid left
    const int fd = ::open(whole.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, text, static_cast<std::size_t>(length)) == length;
    if (::close(fd) != 0 || !written) {
        ::unlink(whole.c_str());
        return false;
    }
    return true;
}

}  // namespace

UucpLock::UucpLock(const std::string& device)
{
    const std::string& directory = SystemRoots::current().locks;
    const std::string path = directory + "/LCK.." + device.substr(device.rfind('/') + 1);
    const std::string whole = directory + "/LTMP." + std::to_string(::getpid());
    const bool written = writeOwn(whole);
    // Whatever keeps this process from making its own lock (a directory not its to write in, a
    // filesystem without hard links, a full one), another program's is honoured. A stale lock is
    // replaced, twice at most: another program that replaced it first has it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (written && ::link(whole.c_str(), path.c_str()) == 0) {
            path_ = path;
            Held::instance().add(path_);
            break;
        }
        const bool taken = written && errno == EEXIST;
        const Found found = look(path);
        holder_ = holderOf(found, path);
        if (holder_ || !taken || (found.exists && !removeStale(path, found)))
            break;  // held; or no lock can be made, and none stands in the way
    }
    if (written)
        ::unlink(whole.c_str());
}

UucpLock::~UucpLock() { release(); }

UucpLock::UucpLock(UucpLock&& other) noexcept
    : path_(std::exchange(other.path_, {})), holder_(std::move(other.holder_))
{
}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept
{
    if (this != &other) {
        release();
        path_ = std::exchange(other.path_, {});
        holder_ = std::move(other.holder_);
    }
    return *this;
}

void UucpLock::release()
{
    if (path_.empty())
        return;
    Held::instance().remove(path_);
    path_.clear();
}
