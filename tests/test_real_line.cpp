// SPDX-License-Identifier: MIT
#include "Frames.h"
#include "XDoTool.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The program as installed, driven as a user drives it, on a real kernel driver, inside one of
// tools/drivers/test.sh's virtual machines. KANDIMOR_INSTALLED_PROGRAM and KANDIMOR_RUNNER: the
// program and what it runs under (a user's ids); KANDIMOR_PORT: the number typed at the prompt;
// KANDIMOR_OFFER: the line's entry in the prompt's offer, as a user should see it;
// KANDIMOR_FAR_END: the device the line's far end is read from (none: nothing reads it);
// KANDIMOR_UNPLUG and KANDIMOR_REPLUG: shell commands that pull the device and plug it in again;
// KANDIMOR_HOLDERS: other programs to hold the line meanwhile, each "program:uid" (minicom, cu).
// Figures go to the lane's report; the floors below are far from any healthy run and catch a
// broken pacer or close, not a slow machine.
namespace {

using Clock = std::chrono::steady_clock;

// Whole frames a second at 9600 baud, 8N1.
constexpr int MostRate = 9600 / 10 / int(CommandFrame::Length);

double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Read on a thread of its own as bytes arrive, so that when they came is known to the
// millisecond, whatever the test's thread waits on (xdotool under emulation).
class DeviceFarEnd {
public:
    explicit DeviceFarEnd(const QString& path) : fd_(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        termios raw{};
        // A gadget's tty echoes by default: what it sent back would reach the panel.
        if (fd_ >= 0 && tcgetattr(fd_, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(fd_, TCSANOW, &raw);
        }
        if (fd_ >= 0)
            reader_ = std::thread([this] { read(); });
    }
    ~DeviceFarEnd()
    {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }
    QByteArray received()
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    QStringList frames() { return framesOf(wholeFrames(received())); }
    // The bytes that came in [from, to), and the longest time between two arrivals there (ms).
    std::pair<qsizetype, double> between(Clock::time_point from, Clock::time_point to)
    {
        std::lock_guard lock(mutex_);
        qsizetype bytes = 0;
        double longest = 0;
        for (std::size_t i = 0; i < arrivals_.size(); ++i) {
            if (arrivals_[i].first < from || arrivals_[i].first >= to)
                continue;
            bytes += arrivals_[i].second;
            if (i > 0 && arrivals_[i - 1].first >= from)
                longest = std::max(longest, std::chrono::duration<double, std::milli>(arrivals_[i].first - arrivals_[i - 1].first).count());
        }
        return {bytes, longest};
    }

private:
    void read()
    {
        char chunk[4096];
        while (!stop_) {
            pollfd ready{fd_, POLLIN, 0};
            const ssize_t got = ::poll(&ready, 1, 50) > 0 ? ::read(fd_, chunk, sizeof chunk) : 0;
            if (got < 0 || (ready.revents & POLLHUP))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a pulled device's end
            if (got <= 0)
                continue;
            std::lock_guard lock(mutex_);
            bytes_.append(chunk, got);
            arrivals_.emplace_back(Clock::now(), got);
        }
    }

    const int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    QByteArray bytes_;
    std::vector<std::pair<Clock::time_point, qsizetype>> arrivals_;
    std::thread reader_;
};

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Another program on the line, run as a user runs it, at a terminal of its own: minicom or cu, as
// the user `uid`. Its own lock file is where a user of it would look: /run/lock/LCK..ttyS1.
class OtherProgram {
public:
    OtherProgram(const QString& program, const QString& uid, const QString& device)
    {
        const QString command = program == "cu" ? "cu -l " + device + " -s 9600" : "minicom -D " + device;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TERM", "vt100");
        environment.insert("HOME", "/tmp");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("setpriv", {"--reuid=" + uid, "--regid=" + uid, "--init-groups", "script", "-qfec", command, "/dev/null"});
    }
    // What it said at its terminal so far, or all it said once it ended by itself.
    QString said(bool whenEnded = false)
    {
        whenEnded ? process.waitForFinished(60000) : process.waitForReadyRead(100);
        return QString::fromLocal8Bit(process.readAll()).simplified();
    }
    // Ends it as a user does from another terminal, and waits for it to go.
    bool end(int pid) { return ::kill(pid, SIGTERM) == 0 && process.waitForFinished(30000); }

    QProcess process;  // killed, if it still runs, when it goes
};

class Session : public PanelWindow {
public:
    Session() : PanelWindow(XDoTool::desktop()), far(qEnvironmentVariable("KANDIMOR_FAR_END")) {}
    ~Session()
    {
        if (panel.state() != QProcess::NotRunning) {
            panel.kill();
            panel.waitForFinished(10000);
        }
    }
    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 60000)
    {
        return XDoTool::pollUntil(condition, milliseconds);
    }
    int frames(const QString& frame) { return count(far.frames(), frame); }
    // What the panel wrote to standard error (what its message box says), up to `words`.
    QString saidUntil(const QString& words)
    {
        QString said;
        waitFor([&] {
            panel.waitForReadyRead(100);
            return (said += QString::fromUtf8(panel.readAllStandardError())).contains(words);
        }, 10000);
        return said;
    }
    // Answers the error box as a user does, and waits for it to go.
    static bool answerError()
    {
        XDoTool::run({"key", "Return"});
        return waitFor([] { return XDoTool::findWindow("Error").isEmpty(); });
    }

    // Starts the installed program, answers the port prompt once its offer is read, and finds
    // the window. The panel's standard error is kept: it says what a message box says.
    bool start()
    {
        QStringList command = QProcess::splitCommand(qEnvironmentVariable("KANDIMOR_RUNNER"));
        command << qEnvironmentVariable("KANDIMOR_INSTALLED_PROGRAM");
        panel.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        panel.setReadChannel(QProcess::StandardError);
        panel.start(command.takeFirst(), command);
        if (!panel.waitForStarted())
            return false;
        const QString prompt = XDoTool::waitForWindow("Port setting", 120000);
        if (prompt.isEmpty())
            return false;
        offer = offered(prompt);
        qInfo().noquote() << "figures: offered:" << offer.join(" | ");
        XDoTool::answer(prompt, qEnvironmentVariable("KANDIMOR_PORT"));
        window = XDoTool::waitForWindow("Kandimor", 120000);
        return !window.isEmpty() && measure();
    }

    // The offer's entries as a user copies them (Ctrl+C copies the current one), once the scan
    // found what to offer; the keyboard goes back to the field after.
    static QStringList offered(const QString& prompt)
    {
        QStringList entries;
        XDoTool::run({"windowfocus", "--sync", prompt});
        XDoTool::run({"key", "Tab"});
        waitFor([&] {
            entries.clear();
            XDoTool::run({"key", "Home"});
            for (int row = 0; row < 8; ++row) {
                XDoTool::run({"key", "ctrl+c"});
                const QString entry = QGuiApplication::clipboard()->text().simplified();
                if (!entry.isEmpty() && entries.contains(entry))
                    break;
                if (!entry.isEmpty())  // before the list has a current entry
                    entries << entry;
                XDoTool::run({"key", "Down"});
            }
            return !entries.join(' ').contains("Looking for the ports");
        }, 30000);
        XDoTool::run({"key", "shift+Tab"});
        return entries;
    }

    // Save, then Exit, in one go of the pointer, so that Exit lands while the burst leaves: a
    // click of xdotool's own waits 100 ms after it, as long as the burst takes on the line.
    void saveAndExit()
    {
        const QPoint save = Save + QPoint(0, clientTop);
        XDoTool::run({"mousemove", "--window", window, QString::number(save.x()), QString::number(save.y()), "click",
                      "--delay", "0", "1", "mousemove", "--window", window, "58", "8", "click", "--delay", "0", "1"});
    }
    // Com, answered with the port the panel has.
    bool comToTheSamePort()
    {
        com();
        const QString prompt = XDoTool::waitForWindow("Set Com Port", 60000);
        if (prompt.isEmpty())
            return false;
        XDoTool::answer(prompt, qEnvironmentVariable("KANDIMOR_PORT"));
        return waitFor([] { return XDoTool::findWindow("Set Com Port").isEmpty(); });
    }

    DeviceFarEnd far;
    QProcess panel;
    QStringList offer;
};

}  // namespace

class RealLine : public QObject {
    Q_OBJECT

private slots:
    // Servo 2 / On, Run, three arrow clicks, Reset, Run again, Run while running, Com to the same
    // port, then Save and Exit at once: the stream at full rate with each change in it, no frame
    // lost at a re-open, and the whole Save burst though Exit came while it was leaving.
    void everyStepOnOneLine()
    {
        if (qEnvironmentVariable("KANDIMOR_FAR_END").isEmpty())
            QSKIP("no far end to read");
        Session s;
        QVERIFY2(s.far.isOpen(), "the far end named does not open");
        QVERIFY(s.start());
        const QString entry = qEnvironmentVariable("KANDIMOR_OFFER");
        QVERIFY2(s.offer.contains(entry), qPrintable("no \"" + entry + "\" in the offer"));
        s.clickCell(5);
        s.clickRun();
        QVERIFY(s.waitFor([&] { return s.frames("F000") >= 20; }));
        const Clock::time_point from = Clock::now();
        QVERIFY(s.waitFor([&] { return secondsSince(from) >= 5; }));
        const Clock::time_point to = Clock::now();
        const auto [streamed, longestSilence] = s.far.between(from, to);
        for (const QString frame : {"F001", "F002", "F003"}) {
            s.clickRightArrow();
            QVERIFY2(s.waitFor([&] { return s.frames(frame) >= 5; }), qPrintable(frame));
        }
        s.clickReset();
        QVERIFY(s.waitFor([&] { return s.frames("#003") >= RunLoop::BurstFrames; }));
        // Each re-open (Run again, Run while running, Com) must let the stream go on.
        const auto goesOn = [&] {
            const int before = s.frames("F003");
            return s.waitFor([&] { return s.frames("F003") >= before + 20; });
        };
        s.clickRun();
        QVERIFY2(goesOn(), "Run again");
        s.clickRun();
        QVERIFY2(goesOn(), "Run while running");
        QVERIFY(s.comToTheSamePort());
        QVERIFY2(goesOn(), "Com to the same port");
        s.saveAndExit();
        const Clock::time_point exitAt = Clock::now();
        QVERIFY(s.panel.waitForFinished(60000));
        const double exitSeconds = secondsSince(exitAt);
        QCOMPARE(s.panel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(s.panel.exitCode(), 0);
        // What left before the close may still be on its way through the far end's buffers.
        s.waitFor([&] { return s.frames("@003") >= RunLoop::BurstFrames; }, 10000);

        const QStringList phases = phasesOf(s.far.frames());
        const double rate = double(streamed) / FrameBytes / std::chrono::duration<double>(to - from).count();
        const qsizetype afterExit = s.far.between(exitAt, Clock::now() + std::chrono::hours(1)).first;
        qInfo().noquote() << QString("figures: bytes at the far end %1, whole frames a second %2, longest silence "
                                     "%3 ms, Save burst %4 of %5 (%6 of its bytes after the Exit click), Exit took "
                                     "%7 s; %8")
                                 .arg(s.far.received().size())
                                 .arg(rate, 0, 'f', 1)
                                 .arg(longestSilence, 0, 'f', 0)
                                 .arg(trailing(s.far.frames(), "@003"))
                                 .arg(RunLoop::BurstFrames)
                                 .arg(afterExit)
                                 .arg(exitSeconds, 0, 'f', 2)
                                 .arg(phases.join(", "));
        QStringList below;
        if (rate < MostRate / 2)
            below << QString("fewer than %1 whole frames a second").arg(MostRate / 2);
        if (longestSilence > 1000)
            below << "a silence over 1 s while streaming";
        if (exitSeconds > 5)
            below << "Exit took over 5 s";
        if (afterExit == 0)
            below << "the burst was not leaving when Exit came";
        QVERIFY2(below.isEmpty(), qPrintable(below.join("; ")));
        QCOMPARE(s.far.received().size() % FrameBytes, 0);
        QCOMPARE(phases.size(), 7);
        QCOMPARE(phases[0].section(' ', 0, 0), "F000");
        QCOMPARE(phases[3].section(' ', 0, 0), "F003");
        QCOMPARE(phases[4], burstPhase("#003"));
        QCOMPARE(phases[5].section(' ', 0, 0), "F003");
        QCOMPARE(phases[6], burstPhase("@003"));
    }

    // The device pulled while the stream runs: the panel says the line was lost, and goes on.
    void pulledWhileStreaming()
    {
        const QString unplug = qEnvironmentVariable("KANDIMOR_UNPLUG");
        if (unplug.isEmpty())
            QSKIP("this device cannot be pulled");
        Session s;
        QVERIFY(s.start());
        s.clickCell(5);
        s.clickRun();
        QVERIFY(s.waitFor([&] { return s.frames("F000") >= 20; }));
        QCOMPARE(QProcess::execute("sh", {"-c", unplug}), 0);
        QVERIFY(!XDoTool::waitForWindow("Error").isEmpty());
        const QString words = s.saidUntil("was lost");
        QVERIFY2(words.contains("was lost"), qPrintable(words));
        qInfo().noquote() << "figures: pulled:" << words.trimmed();
        QVERIFY(s.answerError());
        // Plugged in again, the same panel's next Run streams.
        if (const QString replug = qEnvironmentVariable("KANDIMOR_REPLUG"); !replug.isEmpty()) {
            QCOMPARE(QProcess::execute("sh", {"-c", replug}), 0);
            const int before = s.frames("F000");
            s.clickRun();
            QVERIFY2(s.waitFor([&] { return s.frames("F000") >= before + 20; }), "no stream once plugged in again");
        }
        s.exit();
        QVERIFY(s.panel.waitForFinished(60000));
        QCOMPARE(s.panel.exitCode(), 0);
    }

    // minicom and cu holding the line, as root and as another user: the panel refuses it, naming
    // the program and its pid, leaves their lock files as they wrote them, and streams once they
    // ended; minicom started while the panel streams finds the line locked. A lock left by a
    // panel that was killed is taken over by the next.
    void otherProgramsHoldingTheLine()
    {
        const QStringList holders = qEnvironmentVariable("KANDIMOR_HOLDERS").split(' ', Qt::SkipEmptyParts);
        if (holders.isEmpty())
            QSKIP("no other program runs on this line");
        const QString device = qEnvironmentVariable("KANDIMOR_OFFER").section(' ', 1, 1);
        const QString lockFile = "/run/lock/LCK.." + device.section('/', -1);
        std::unique_ptr<Session> s;
        for (const QString& holder : holders) {
            if (s) {  // the port is the panel's until it ends
                s->exit();
                QVERIFY(s->panel.waitForFinished(60000));
                s.reset();  // a virtio port's far end opens once at a time
            }
            OtherProgram other(holder.section(':', 0, 0), holder.section(':', 1), device);
            QByteArray lock;
            QVERIFY2(Session::waitFor([&] { return (lock = contentsOf(lockFile)).endsWith('\n'); }),
                     qPrintable(holder + " made no lock, and said: " + other.said() + other.process.errorString()));
            const int pid = lock.trimmed().toInt();
            s = std::make_unique<Session>();
            QVERIFY(s->far.isOpen());
            QVERIFY(s->start());
            s->clickCell(5);
            s->clickRun();
            QVERIFY2(!XDoTool::waitForWindow("Error").isEmpty(), qPrintable(holder));
            const QString named = QString("is in use by %1 (pid %2)").arg(holder.section(':', 0, 0)).arg(pid);
            const QString said = s->saidUntil(named);
            qInfo().noquote() << "figures:" << holder << "wrote" << lock.toPercentEncoding(" ") << "and the panel said:" << said.trimmed();
            QVERIFY2(said.contains(named), qPrintable(said));
            QVERIFY(s->answerError());
            QCOMPARE(contentsOf(lockFile), lock);
            QVERIFY2(other.end(pid), qPrintable(holder));
            const qsizetype before = s->far.received().size();
            s->clickRun();
            if (!s->waitFor([&] { return s->far.received().size() >= before + 100; }))
                QFAIL(qPrintable("no stream once " + holder + " ended; the panel said: " + s->saidUntil("\n")
                                 + "; the lock: " + contentsOf(lockFile)));
        }
        OtherProgram late("minicom", "0", device);
        const QString refused = late.said(true);
        qInfo().noquote() << "figures: minicom started while the panel streams:" << refused;
        QVERIFY2(refused.contains("is locked"), qPrintable(refused));

        const auto lockedBy = [&](qint64 pid) { return contentsOf(lockFile).trimmed().toLongLong() == pid; };
        QVERIFY(lockedBy(s->panel.processId()));
        s->panel.kill();
        QVERIFY(s->panel.waitForFinished(30000));
        s.reset();
        s = std::make_unique<Session>();
        QVERIFY(s->far.isOpen());
        QVERIFY(s->start());
        s->clickRun();
        QVERIFY2(s->waitFor([&] { return s->far.received().size() >= 100 && lockedBy(s->panel.processId()); }),
                 "the killed panel's lock was not taken over");
        s->exit();
        QVERIFY(s->panel.waitForFinished(60000));
        QVERIFY(!QFile::exists(lockFile));
    }

    // A line that takes nothing (nothing reads its far end): Exit still ends the program at once,
    // well before the kernel's 30 s wait for output to leave at the last close. The panel may
    // find first that the line takes nothing, close it and say so; then Exit follows the answer.
    void exitOnALineThatTakesNothing()
    {
        if (!qEnvironmentVariable("KANDIMOR_FAR_END").isEmpty())
            QSKIP("the far end is read");
        Session s;
        QVERIFY(s.start());
        s.clickCell(5);
        s.clickRun();
        QTest::qWait(3000);  // the stream fills what the driver holds; no far end can tell
        const Clock::time_point exitAt = Clock::now();
        s.exit();
        QString said;
        QVERIFY(s.waitFor([&] { return s.panel.waitForFinished(100) || !XDoTool::findWindow("Error").isEmpty(); }));
        if (s.panel.state() != QProcess::NotRunning) {
            said = s.saidUntil("took nothing");
            QVERIFY2(said.contains("took nothing"), qPrintable(said));
            QVERIFY(s.answerError());
            s.exit();
            QVERIFY(s.panel.waitForFinished(60000));
        }
        qInfo().noquote() << QString("figures: Exit on a line that takes nothing took %1 s%2")
                                 .arg(secondsSince(exitAt), 0, 'f', 2)
                                 .arg(said.isEmpty() ? QString() : ", after the panel said: " + said.trimmed());
        QCOMPARE(s.panel.exitCode(), 0);
        QVERIFY(secondsSince(exitAt) < 25);
    }
};

QTEST_MAIN(RealLine)
#include "test_real_line.moc"
