// SPDX-License-Identifier: MIT
#include "FrameDecoder.h"

#include <QTest>

#include <string>

// Frames read back as "A128"-style text, one per frame, so a table row reads like the wire.
namespace {

// Each decoded frame becomes one text entry, and malformed is the count the decoder reports once
// the last byte has gone in.
struct Reading {
    QStringList frames;
    int malformed = 0;
};

// Bytes go in one at a time; take yields a frame only when one completes. Command '#' with value 7
// reads "#007", because the value is zero-padded to three decimal digits. The decoder is passed in
// by reference so that a partial frame carries over between calls.
Reading decode(const std::string& bytes, FrameDecoder& decoder)
{
    Reading reading;
    for (const char byte : bytes)
        if (const auto frame = decoder.take(static_cast<unsigned char>(byte)))
            reading.frames << QString("%1%2").arg(QChar(frame->command)).arg(frame->value, 3, 10, QChar('0'));
    reading.malformed = static_cast<int>(decoder.malformedBytes());
    return reading;
}

// Only the literal's terminating NUL is dropped, so embedded zero bytes stay: "\0B" has Size 3 and
// yields 2 bytes. Building a std::string from a plain pointer would stop at the first zero
// instead.
template <std::size_t Size> std::string bytes(const char (&text)[Size]) { return std::string(text, Size - 1); }

}  // namespace

class FrameDecoderTest : public QObject {
    Q_OBJECT

private slots:
    void streams_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<int>("malformed");
        const auto row = [](const char* name, std::string wire, QStringList frames, int malformed) {
            QTest::newRow(name) << QByteArray::fromStdString(wire) << frames << malformed;
        };
        row("well-formed run", bytes("\0A000\0P255\0@128\0#007"), {"A000", "P255", "@128", "#007"}, 0);
        row("garbage before the first zero", bytes("xyz\0B001"), {"B001"}, 3);
        // After C001 completes, "C002" has no leading zero, so its 4 bytes are discarded until the
        // next zero starts a frame.
        row("zero byte missing: resync on the next", bytes("\0C001C002\0C003"), {"C001", "C003"}, 4);
        // The zero inside "\0D1" ends that frame early; its 3 bytes count as malformed, and the
        // new zero begins D200.
        row("frame cut short by a zero", bytes("\0D1\0D200"), {"D200"}, 3);
        // The whole five-byte frame with the unknown letter is discarded.
        row("unknown command", bytes("\0Q001\0A001"), {"A001"}, 2 + 3);
        row("value past 255", bytes("\0A256\0A255"), {"A255"}, int(CommandFrame::Length));
        row("digit place holds a letter", bytes("\0A12x\0A120"), {"A120"}, int(CommandFrame::Length));
        // The first zero, with no frame after it, counts as one malformed byte.
        row("two zero bytes", bytes("\0\0E010"), {"E010"}, 1);
        // The last zero still waits for a frame, so only two of the three are counted.
        row("nothing but zeros", bytes("\0\0\0"), {}, 2);
    }

    void streams()
    {
        QFETCH(QByteArray, wire);
        FrameDecoder decoder;
        const Reading reading = decode(wire.toStdString(), decoder);
        QTEST(reading.frames, "frames");
        QTEST(reading.malformed, "malformed");
    }

    // Bytes come from the line in whatever pieces the kernel hands over.
    void framesSplitAcrossReads()
    {
        const std::string wire = bytes("\0A128\0B129\0@000");
        // Every cut leaves both pieces non-empty. The frames must come out whole whichever byte
        // the split lands on, and no byte may be lost at the seam.
        for (std::size_t cut = 1; cut < wire.size(); ++cut) {
            FrameDecoder decoder;
            Reading first = decode(wire.substr(0, cut), decoder);
            const Reading second = decode(wire.substr(cut), decoder);
            first.frames += second.frames;
            QCOMPARE(first.frames, QStringList({"A128", "B129", "@000"}));
            QCOMPARE(second.malformed, 0);
        }
        // A frame that is still unfinished stays pending: three bytes are held and none of them is
        // reported.
        FrameDecoder decoder;
        decode(bytes("\0A1"), decoder);
        QCOMPARE(decoder.bytesInFrame(), std::size_t(3));
    }
};

QTEST_APPLESS_MAIN(FrameDecoderTest)
#include "test_frame_decoder.moc"
