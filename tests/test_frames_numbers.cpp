// SPDX-License-Identifier: MIT
#include "CommandFrame.h"
#include "NumberText.h"
#include "PortTableLinux.h"

#include <QTest>

#include <cmath>

using namespace CommandFrame;

class FramesAndNumbers : public QObject {
    Q_OBJECT

private slots:
    void frames_data()
    {
        QTest::addColumn<char>("command");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("bytes");
        // Each frame is a zero byte, the command letter, then three ASCII digits. Cell 0 gives 'A'
        // (0x41), cell 5 gives 'F', and the last cell gives 'P' (0x50).
        QTest::newRow("first cell, zero") << runCommand(0) << 0 << QByteArray::fromHex("0041303030");
        QTest::newRow("Servo 2 On, 128") << runCommand(5) << 128 << QByteArray::fromHex("0046313238");
        QTest::newRow("last cell, 255") << runCommand(Cells - 1) << 255 << QByteArray::fromHex("0050323535");
        QTest::newRow("save") << SaveCommand << 7 << QByteArray::fromHex("0040303037");
        QTest::newRow("reset") << ResetCommand << 7 << QByteArray::fromHex("0023303037");
        QTest::newRow("padded") << runCommand(0) << 9 << QByteArray::fromHex("0041303039");
        // Values outside 0..255 are held at the nearest end rather than wrapped: 999 is sent as
        // "255" and -3 as "000".
        QTest::newRow("held to 255") << runCommand(0) << 999 << QByteArray::fromHex("0041323535");
        QTest::newRow("held to 0") << runCommand(0) << -3 << QByteArray::fromHex("0041303030");
    }
    void frames()
    {
        QFETCH(char, command);
        QFETCH(int, value);
        QFETCH(QByteArray, bytes);
        const std::string frame = BuildFrame(command, static_cast<std::int16_t>(value));
        QCOMPARE(QByteArray(frame.data(), static_cast<qsizetype>(frame.size())), bytes);
    }

    void everyCellHasItsLetter()
    {
        for (std::int16_t index = 0; index < Cells; ++index)
            QCOMPARE(runCommand(index), static_cast<char>(FirstRunCommand + index));
        // An index past the last cell throws instead of producing a letter beyond the range.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, runCommand(32767));
    }

    // The lenient reader skips spaces, tabs and newlines anywhere in the text and stops at the
    // first character that cannot continue a number. Text with no digits gives 0. It takes 'D' as
    // well as 'e' as the exponent letter, and the prefixes "&H" for hex and "&O" for octal. A
    // carriage return, a NUL byte or a non-ASCII digit stops it before any digit is read.
    void lenientReading_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << QByteArray("4") << 4.0;
        QTest::newRow("blanks around") << QByteArray(" \t7\n ") << 7.0;
        QTest::newRow("blank inside") << QByteArray("1 2") << 12.0;
        QTest::newRow("trailing text") << QByteArray("3abc") << 3.0;
        QTest::newRow("no number") << QByteArray("abc") << 0.0;
        QTest::newRow("empty") << QByteArray("") << 0.0;
        QTest::newRow("sign alone") << QByteArray("-") << 0.0;
        QTest::newRow("negative") << QByteArray("-12") << -12.0;
        QTest::newRow("plus") << QByteArray("+5") << 5.0;
        QTest::newRow("fraction") << QByteArray("2.5") << 2.5;
        QTest::newRow("leading point") << QByteArray(".5") << 0.5;
        // Reading ends at the second point, leaving 1.2.
        QTest::newRow("two points") << QByteArray("1.2.3") << 1.2;
        QTest::newRow("exponent") << QByteArray("1e3") << 1000.0;
        QTest::newRow("D exponent") << QByteArray("2D2") << 200.0;
        QTest::newRow("bare exponent letter") << QByteArray("5e") << 5.0;
        QTest::newRow("negative exponent") << QByteArray("25e-1") << 2.5;
        QTest::newRow("hex") << QByteArray("&H1F") << 31.0;
        QTest::newRow("hex lower case") << QByteArray("&hff") << 255.0;
        QTest::newRow("octal") << QByteArray("&O17") << 15.0;
        // Octal reading stops at the first digit outside 0..7, so "&O78" is just 7.
        QTest::newRow("octal stops at 8") << QByteArray("&O78") << 7.0;
        QTest::newRow("prefix alone") << QByteArray("&H") << 0.0;
        // An exponent too small to represent underflows to 0 rather than failing.
        QTest::newRow("tiny") << QByteArray("1e-999") << 0.0;
        QTest::newRow("other script digits") << QByteArray("\xd9\xa3") << 0.0;
        QTest::newRow("NUL first") << QByteArray("\0" "5", 2) << 0.0;
        QTest::newRow("carriage return is not a blank") << QByteArray("\r5") << 0.0;
    }
    void lenientReading()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        QCOMPARE(NumberText::readLenient(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))),
                 value);
    }

    // Overflow keeps its sign as an infinity, even for a plain run of 100000 nines. A fraction
    // whose first non-zero digit lies 100000 places out still rounds to 0, and a long run of
    // leading blanks is skipped.
    void lenientReadingOfHugeTexts()
    {
        QVERIFY(std::isinf(NumberText::readLenient("1e999")));
        QVERIFY(std::isinf(NumberText::readLenient("-1e999")));
        QVERIFY(std::isinf(NumberText::readLenient(std::string(100000, '9'))));
        QCOMPARE(NumberText::roundToInt16(NumberText::readLenient("0." + std::string(100000, '0') + "5")),
                 std::optional<std::int16_t>(0));
        QCOMPARE(NumberText::readLenient(std::string(100000, ' ') + "6"), 6.0);
    }

    void rounding_data()
    {
        QTest::addColumn<double>("value");
        // -99999 lies outside the int16 range, so it cannot clash with a real result and serves as
        // the row marker for an empty result.
        QTest::addColumn<int>("rounded");  // -99999: does not fit
        // Ties round to even: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
        QTest::newRow("2.5 to even") << 2.5 << 2;
        QTest::newRow("3.5 to even") << 3.5 << 4;
        QTest::newRow("-2.5 to even") << -2.5 << -2;
        QTest::newRow("2.51 up") << 2.51 << 3;
        QTest::newRow("top") << 32767.0 << 32767;
        // 32767.5 rounds to 32768, which does not fit. -32768.5 rounds to the even -32768, which
        // does.
        QTest::newRow("top plus a half rounds out") << 32767.5 << -99999;
        QTest::newRow("bottom minus a half rounds to even") << -32768.5 << -32768;
        QTest::newRow("too large") << 99999.0 << -99999;
        QTest::newRow("too small") << -40000.0 << -99999;
        QTest::newRow("huge") << 1e100 << -99999;
        // Infinity and NaN both give an empty result instead of an arbitrary integer.
        QTest::newRow("infinite") << HUGE_VAL << -99999;
        QTest::newRow("not a number") << std::nan("") << -99999;
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, rounded);
        const auto result = NumberText::roundToInt16(value);
        if (rounded == -99999)
            QVERIFY(!result);
        else
            QCOMPARE(result, std::optional<std::int16_t>(static_cast<std::int16_t>(rounded)));
    }

    // The strict reader allows blanks only at the two ends, and the rest must be a single number.
    // Inner blanks, trailing text, blank-only text, a lone sign or prefix, and an embedded NUL are
    // all refused. The result is rounded half to even and must fit in int16.
    void strictReading_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");  // -99999: refused
        QTest::newRow("plain") << QByteArray("3") << 3;
        QTest::newRow("blanks around") << QByteArray("  1001\t") << 1001;
        QTest::newRow("half to even") << QByteArray("2.5") << 2;
        QTest::newRow("negative") << QByteArray("-7") << -7;
        QTest::newRow("hex") << QByteArray("&H10") << 16;
        QTest::newRow("exponent") << QByteArray("1.2e3") << 1200;
        QTest::newRow("blank inside") << QByteArray("1 2") << -99999;
        QTest::newRow("trailing text") << QByteArray("3abc") << -99999;
        QTest::newRow("text") << QByteArray("abc") << -99999;
        QTest::newRow("blanks only") << QByteArray("   ") << -99999;
        QTest::newRow("sign alone") << QByteArray("+") << -99999;
        QTest::newRow("prefix alone") << QByteArray("&O") << -99999;
        QTest::newRow("too large") << QByteArray("99999") << -99999;
        QTest::newRow("too small") << QByteArray("-40000") << -99999;
        QTest::newRow("huge exponent") << QByteArray("1e100") << -99999;
        QTest::newRow("NUL inside") << QByteArray("1\0" "2", 3) << -99999;
    }
    void strictReading()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        const auto result =
            NumberText::readStrictInt16(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        if (value == -99999)
            QVERIFY(!result);
        else
            QCOMPARE(result, std::optional<std::int16_t>(static_cast<std::int16_t>(value)));
    }

    // Numbers are 1-based within each range: 1..32 map to ttyS0..31, 33.. to ttyUSB, 65.. to
    // ttyACM, 97..128 to ttyAMA0..31, 129..160 to rfcomm0..31 and 1000..1999 to pts/0..999. For
    // example, 128 - 97 = 31 gives ttyAMA31. Numbers between the ranges map to nothing.
    void portTable()
    {
        QCOMPARE(PortTable::devicePath(1), std::optional<std::string>("/dev/ttyS0"));
        QCOMPARE(PortTable::devicePath(32), std::optional<std::string>("/dev/ttyS31"));
        QCOMPARE(PortTable::devicePath(33), std::optional<std::string>("/dev/ttyUSB0"));
        QCOMPARE(PortTable::devicePath(65), std::optional<std::string>("/dev/ttyACM0"));
        QCOMPARE(PortTable::devicePath(128), std::optional<std::string>("/dev/ttyAMA31"));
        QCOMPARE(PortTable::devicePath(129), std::optional<std::string>("/dev/rfcomm0"));
        QCOMPARE(PortTable::devicePath(160), std::optional<std::string>("/dev/rfcomm31"));
        QCOMPARE(PortTable::devicePath(1000), std::optional<std::string>("/dev/pts/0"));
        QCOMPARE(PortTable::devicePath(1999), std::optional<std::string>("/dev/pts/999"));
        for (std::int16_t outside : {0, -1, 161, 999, 2000, 32767})
            QVERIFY(!PortTable::devicePath(outside));
        // Back from devices to numbers, for every range, and nothing for names the table lacks.
        for (std::int16_t number : {1, 32, 33, 64, 65, 96, 97, 128, 129, 160, 1000, 1999})
            QCOMPARE(PortTable::numberOf(*PortTable::devicePath(number)), std::optional<std::int16_t>(number));
        // Leading zeros, signs, indexes past a range's end, unknown prefixes, other directories
        // and relative names all map to no number.
        for (const char* other : {"/dev/ttyUSB32", "/dev/rfcomm32", "/dev/ttyS01", "/dev/ttyS-1", "/dev/ttyS",
                                  "/dev/ttyXRUSB0", "/dev/pts/1000", "/tmp/ttyS0", "ttyS0"})
            QVERIFY2(!PortTable::numberOf(other), other);
        // The pts index gets 1000 added. Index 1000 would give 2000, which is outside the range,
        // and an empty index or a non-pts name is refused.
        QCOMPARE(PortTable::numberOfPseudoTerminal("/dev/pts/7"), std::optional<std::int16_t>(1007));
        QVERIFY(!PortTable::numberOfPseudoTerminal("/dev/pts/1000"));
        QVERIFY(!PortTable::numberOfPseudoTerminal("/dev/pts/"));
        QVERIFY(!PortTable::numberOfPseudoTerminal("/dev/ttyS0"));
    }
};

QTEST_APPLESS_MAIN(FramesAndNumbers)
#include "test_frames_numbers.moc"
