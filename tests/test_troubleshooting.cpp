// SPDX-License-Identifier: MIT
#include "PortProblem.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <tuple>

// docs/troubleshooting.md held to what the panel says.
class Troubleshooting : public QObject {
    Q_OBJECT

private slots:
    // Each line the page shows beneath "Wrong COM port" is one PortProblem makes of some kind, for a
    // fault filled as the page fills it; the ports after "Present now:" are those of the moment.
    // The Com prompt's line is the run loop's.
    void linesBeneathWrongComPort()
    {
        using Holder = PortFault::Holder;
        Holder lock;
        lock.lockFile = "/run/lock/LCK..ttyUSB0";
        const char* usb = "/dev/ttyUSB0";
        const std::vector<std::tuple<std::int16_t, const char*, std::optional<Holder>, const char*>> shown{
            {33, usb, {}, ""}, {33, usb, Holder(4242, "minicom"), ""}, {33, usb, lock, ""},
            {33, usb, Holder(812, "brltty"), "1a86:7523"},
            {65, "/dev/ttyACM0", Holder(640, "ModemManager"), "2341:0043"},
            {1, "/dev/ttyS0", Holder(612, "agetty"), ""}, {1005, "/dev/pts/5", {}, ""}, {2000, "", {}, ""}};
        QStringList made;
        for (const auto& [number, device, holder, usbId] : shown) {
            PortFault fault = PortFault::of(PortFault::Kind::System, number, device);
            fault.holder = holder;
            fault.usbId = usbId;
            fault.chip = "CH340";  // each kind's line reads only what it names
            fault.group = "dialout";
            fault.bound = std::chrono::seconds(2);
            for (int kind = 0; kind <= int(PortFault::Kind::SettingsNotTaken); ++kind) {  // the last kind
                fault.kind = PortFault::Kind(kind);
                made << QString::fromStdString(PortProblem::line(fault));
            }
        }
        QFile file(KANDIMOR_SOURCE_DIR "/docs/troubleshooting.md");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(file.readAll());
        const QString table = page.mid(page.indexOf("| the line beneath |")).section("\n\n", 0, 0);
        static const QRegularExpression row("^\\| `([^`]+)` \\|", QRegularExpression::MultilineOption);
        QVERIFY(table.count('\n') > 10);  // the table is where it was looked for
        for (const QRegularExpressionMatch& match : row.globalMatch(table)) {
            const QString line = match.captured(1), fixed = line.section("Present now:", 0, 0);
            const QRegularExpression words("^" + QRegularExpression::escape(fixed) + (fixed == line ? "$" : ".+$"));
            QVERIFY2(line.contains(" is not a port number.") || made.indexOf(words) >= 0, qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(Troubleshooting)
#include "test_troubleshooting.moc"
