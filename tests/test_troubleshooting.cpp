// SPDX-License-Identifier: MIT
#include "PortProblem.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>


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
        // A plain array of plain holders: GCC 14 takes optionals copied out of an initializer list
        // for uninitialised.
        struct Shown {
            std::int16_t number;
            const char* device;
            bool held;
            Holder holder;
            const char* usbId;
        };
        const Shown shown[] = {
            {33, usb, false, {}, ""}, {33, usb, true, Holder(4242, "minicom"), ""}, {33, usb, true, lock, ""},
            {33, usb, true, Holder(812, "brltty"), "1a86:7523"},
            {65, "/dev/ttyACM0", true, Holder(640, "ModemManager"), "2341:0043"},
            {1, "/dev/ttyS0", true, Holder(612, "agetty"), ""}, {1005, "/dev/pts/5", false, {}, ""},
            {2000, "", false, {}, ""}};
        QStringList made;
        for (const Shown& one : shown) {
            PortFault fault = PortFault::of(PortFault::Kind::System, one.number, one.device);
            if (one.held)
                fault.holder = one.holder;
            fault.usbId = one.usbId;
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
