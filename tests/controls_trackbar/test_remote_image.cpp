// The remote-control picture: clicks, drags, double-clicks and keys become the window-message records that travel
// to the controlled desktop, with the picture's pixel coordinates and the window system's key codes.
#include "controls/trackbar/RemoteControlImage.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace zam;
using R = TRemoteInputRecord;

namespace {
// Fixture with a shown picture widget whose OnMessageEvent appends each record to a list, so a
// test sends input and then reads what would travel.
struct RemoteImage : ::testing::Test
{
    TRemoteControlImage image;
    QList<R> records;
    RemoteImage()
    {
        QImage screen(640, 480, QImage::Format_RGB32);
        screen.fill(Qt::darkCyan);
        image.SetPicture(screen);
        // The widget is as large as the 640x480 picture, so a widget point and its picture pixel
        // have the same numbers in these tests.
        image.resize(640, 480);
        image.OnMessageEvent = [this](QObject *sender, R &msg) {
            EXPECT_EQ(sender, &image);
            records << msg;
        };
        image.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&image));
    }
};
} // namespace

TEST_F(RemoteImage, ClickGivesMoveDownUp)
{
    QTest::mouseMove(&image, QPoint(100, 200));
    QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(100, 200));
    // The number of moves is left open, so only the first record and the last two are pinned.
    ASSERT_GE(records.size(), 3);
    const QList<R> tail = records.mid(records.size() - 2);
    EXPECT_EQ(records.first(), R::Mouse(R::MouseMove, 100, 200, 0));
    // LParam packs x in the low 16 bits and y in the high 16: 100 | (200 << 16) is 0x00C80064.
    EXPECT_EQ(tail[0], (R{R::LButtonDown, R::MK_LBUTTON, 100u | (200u << 16), 0}));
    // WParam holds the buttons still down after the event, so it is MK_LBUTTON on the press and 0
    // on the release.
    EXPECT_EQ(tail[1], (R{R::LButtonUp, 0, 100u | (200u << 16), 0}));
    EXPECT_EQ(tail[1].X(), 100);
    EXPECT_EQ(tail[1].Y(), 200);
}

TEST_F(RemoteImage, RightClickAndDoubleClick)
{
    QTest::mouseClick(&image, Qt::RightButton, Qt::ControlModifier, QPoint(5, 6));
    // Through the window system, which turns the second press into a double-click.
    QTest::mouseDClick(image.windowHandle(), Qt::LeftButton, {}, QPoint(7, 8));
    QList<quint32> msgs;
    // Moves are skipped, because the window system path may add some around the presses.
    for (const R &r : records)
        if (r.Msg != R::MouseMove)
            msgs << r.Msg;
    // The second press arrives as LButtonDblClk in place of LButtonDown, so a double-click is four
    // records, not five.
    EXPECT_EQ(msgs, QList<quint32>(
                        {R::RButtonDown, R::RButtonUp, R::LButtonDown, R::LButtonUp, R::LButtonDblClk, R::LButtonUp}));
    EXPECT_EQ(records[0].WParam, quint32(R::MK_RBUTTON | R::MK_CONTROL));
}

TEST_F(RemoteImage, DragCarriesTheButtonInEveryMove)
{
    QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(10, 10));
    for (int x = 20; x <= 40; x += 10) {
        // A move changes no button, so the event's own button is NoButton and the held one is
        // given in the buttons argument, which WParam must reflect.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 15), image.mapToGlobal(QPointF(x, 15)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&image, &move);
    }
    QTest::mouseRelease(&image, Qt::LeftButton, {}, QPoint(40, 15));
    QList<R> moves;
    for (const R &r : records)
        if (r.Msg == R::MouseMove)
            moves << r;
    ASSERT_EQ(moves.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(moves[i].WParam, quint32(R::MK_LBUTTON));
        // The loop sent x = 20, 30 and 40, so i = 2 expects 20 + 10 * 2 = 40.
        EXPECT_EQ(moves[i].X(), 20 + 10 * i);
        EXPECT_EQ(moves[i].Y(), 15);
    }
    EXPECT_EQ(records.last().Msg, quint32(R::LButtonUp));
}

TEST_F(RemoteImage, KeysBecomeVirtualKeyRecords)
{
    image.setFocus();
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        quint32 vk;
    };
    // The same Qt key can give two codes: Key_7 is '7' (0x37) from the main row but 0x67 with the
    // keypad modifier.
    const Case cases[] = {{Qt::Key_A, {}, 'A'},       {Qt::Key_7, {}, '7'},      {Qt::Key_7, Qt::KeypadModifier, 0x67},
                          {Qt::Key_Return, {}, 0x0D}, {Qt::Key_F5, {}, 0x74},    {Qt::Key_Left, {}, 0x25},
                          {Qt::Key_Tab, {}, 0x09},    {Qt::Key_Escape, {}, 0x1B}};
    for (const Case &c : cases) {
        records.clear();
        QTest::keyClick(&image, c.key, c.mods);
        ASSERT_EQ(records.size(), 2) << c.key;
        EXPECT_EQ(records[0], R::Key(R::KeyDown, c.vk)) << c.key;
        EXPECT_EQ(records[1].Msg, quint32(R::KeyUp));
        EXPECT_EQ(records[1].WParam, c.vk);
        // Only the top two bits are compared, so the rest of LParam may vary. In a Windows key-up
        // message they mark the key as previously down and now released.
        EXPECT_EQ(records[1].LParam & 0xC0000000u, 0xC0000000u);
    }
    // A key without a code on the other side sends nothing.
    records.clear();
    QTest::keyClick(&image, Qt::Key_VolumeUp);
    EXPECT_TRUE(records.isEmpty());
}

TEST(RemoteInputRecord, SixteenLittleEndianBytes)
{
    const R r = R::Mouse(R::LButtonDown, 0x1234, 0x0ABC, R::MK_LBUTTON);
    const QByteArray bytes = r.ToBytes();
    // Four 32-bit fields, low byte first: x 0x1234 and y 0x0ABC share the third one, 0x0ABC1234,
    // which is written as 34 12 bc 0a.
    EXPECT_EQ(bytes.toHex(), QByteArray("01020000"
                                        "01000000"
                                        "3412bc0a"
                                        "00000000"));
    EXPECT_EQ(R::FromBytes(bytes), r);
    // A short record is padded; a long one read to 16 bytes; an empty one is nothing.
    EXPECT_EQ(R::FromBytes(QByteArray::fromHex("0001")), (R{0x100, 0, 0, 0}));
    EXPECT_EQ(R::FromBytes(bytes + "junk"), r);
    EXPECT_FALSE(R::FromBytes({}).has_value());
    // Coordinates outside 16 bits are held at the edge.
    EXPECT_EQ(R::Mouse(R::MouseMove, -5, 70000, 0).LParam, 0xFFFF0000u);
}
