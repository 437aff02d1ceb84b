/*
 * Checks how CommandDispatcher cuts a byte stream into frames and passes them to the handlers
 * registered in a CommandIndex. A frame is a code byte, a 16-bit little-endian length that
 * includes these 3 header bytes, and the payload. The stream tests run through feed, which
 * imitates a filling link buffer and returns what Recorder's handlers logged. The index tests deal
 * with tokens, whose lifetime decides how long a code stays taken.
 */
#include "client/protocol/CommandDispatcher.h"
#include "client/protocol/MessageFrame.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

using namespace zam;

namespace {

QByteArray frame(uint8_t code, const QByteArray &payload)
{
    return MessageFrameWriter(code).bytes(payload).frame();
}

// Writes a header with whatever length is asked for and no payload, so that a test can lie about
// the size: 0x8005 becomes the bytes 05 80.
QByteArray rawHeader(uint8_t code, uint16_t length)
{
    QByteArray b(3, '\0');
    b[0] = char(code);
    b[1] = char(length & 0xFF);
    b[2] = char(length >> 8);
    return b;
}

// An index with handlers for codes 1, 2 (reads a u32) and 3 (throws), recording what ran.
struct Recorder
{
    // Declared before tokens, so the registrations are released while the index still exists.
    CommandIndex index;
    Registrations tokens;
    QStringList log;
    Recorder()
    {
        tokens += index.Register(
            1, [this](const QByteArray &p) { log << QStringLiteral("1:%1").arg(QString::fromLatin1(p)); });
        // With fewer than four bytes the read throws before anything is appended, so a short
        // payload leaves no log entry.
        tokens += index.Register(2, [this](const QByteArray &p) {
            MessageFrameReader r(p);
            log << QStringLiteral("2:%1").arg(r.u32());
        });
        tokens += index.Register(3, [](const QByteArray &) { throw std::runtime_error("handler failed"); });
    }
};

// Feeds the stream in the given chunks the way a link buffer fills, consuming what the dispatcher takes.
struct Feed
{
    QStringList log;
    bool malformed = false;
    int left = 0;
};

// Once the chunk list runs out, the rest of the stream arrives in one read: {1, 1, 1} gives three
// single bytes, then everything else. A malformed result ends the loop, as nothing after it can be
// cut.
Feed feed(const QByteArray &stream, const QList<int> &chunks)
{
    Recorder rec;
    CommandDispatcher d(rec.index);
    QByteArray held;
    int pos = 0;
    Feed out;
    for (int i = 0; pos < stream.size() && !out.malformed; ++i) {
        const int n = i < chunks.size() ? chunks[i] : int(stream.size()) - pos;
        held += stream.mid(pos, n);
        pos += n;
        int used = 0;
        out.malformed = d.Dispatch(held.constData(), int(held.size()), &used) == CommandDispatcher::Status::Malformed;
        // Only the bytes taken are removed. An incomplete frame stays at the front and is offered
        // again with the next chunk.
        held.remove(0, used);
    }
    out.log = rec.log;
    out.left = int(held.size());
    return out;
}

QByteArray u32Payload(uint32_t v)
{
    // The code is irrelevant here, since mid(3) cuts the header off and leaves the four value
    // bytes.
    return MessageFrameWriter(0).u32(v).frame().mid(3);
}

} // namespace

TEST(Dispatcher, CutsFramesWhateverTheReadBoundaries)
{
    // The frames take 8, 7 and 3 bytes. "One and a half" therefore reads 8 + 7 / 2 = 11 bytes,
    // which ends right after the header of the second frame.
    const QByteArray a = frame(1, "alpha"), b = frame(2, u32Payload(77)), c = frame(1, QByteArray());
    const QByteArray stream = a + b + c;
    struct Case
    {
        const char *name;
        QList<int> chunks;
    };
    const Case cases[] = {
        {"all in one read", {int(stream.size())}},
        {"byte by byte", QList<int>(stream.size(), 1)},
        {"one and a half, then the rest", {int(a.size() + b.size() / 2)}},
        {"header split", {1, 1, 1}},
    };
    for (const Case &k : cases) {
        const Feed f = feed(stream, k.chunks);
        EXPECT_EQ(f.log, (QStringList{"1:alpha", "2:77", "1:"})) << k.name;
        EXPECT_FALSE(f.malformed) << k.name;
        EXPECT_EQ(f.left, 0) << k.name;
    }
}

TEST(Dispatcher, BadFramesCostOnlyThemselvesOrEndTheStream)
{
    const QByteArray good = frame(1, "ok");
    struct Case
    {
        const char *name;
        QByteArray stream;
        QStringList log;
        bool malformed;
    };
    // While the length is plausible, the start of the next frame is known, so a bad code or
    // payload costs one frame. With an impossible length that start is lost and the stream ends.
    // 16385 is rejected from the header, though only 100 payload bytes follow.
    const Case cases[] = {
        {"unknown code skips one frame", frame(21, "zz") + good, {"1:ok"}, false},
        {"handler exception does not stop the next", frame(3, "x") + good, {"1:ok"}, false},
        {"short payload ends only its frame", frame(2, "ab") + good, {"1:ok"}, false},
        {"length below 3", good + rawHeader(1, 2) + good, {"1:ok"}, true},
        {"length zero", rawHeader(1, 0) + good, {}, true},
        {"negative length", good + rawHeader(1, 0x8005) + QByteArray(10, 'x'), {"1:ok"}, true},
        {"longer than any buffer", rawHeader(1, 16385) + QByteArray(100, 'x'), {}, true},
    };
    for (const Case &k : cases) {
        const Feed f = feed(k.stream, {int(k.stream.size())});
        EXPECT_EQ(f.log, k.log) << k.name;
        EXPECT_EQ(f.malformed, k.malformed) << k.name;
    }
    // The largest frame a buffer holds is fine.
    const QByteArray biggest = frame(1, QByteArray(16384 - 3, 'y'));
    const Feed f = feed(biggest, {int(biggest.size())});
    EXPECT_FALSE(f.malformed);
    EXPECT_EQ(f.log.size(), 1);
}

TEST(CommandIndex, OneHandlerPerCodeWhileItsTokenLives)
{
    CommandIndex index;
    QStringList log;
    {
        // The token lives only to the end of this block, and its destruction is what frees code 9.
        Registration first = index.Register(9, [&](const QByteArray &) { log << "first"; });
        EXPECT_TRUE(index.Has(9));
        // A second handler for a taken code is an error; the first one stays.
        EXPECT_THROW((void)index.Register(9, [&](const QByteArray &) { log << "second"; }), DuplicateRegistration);
        index.Handler(9)({});
        EXPECT_EQ(log, QStringList{"first"});
    }
    // The token went: the code is free again.
    EXPECT_FALSE(index.Has(9));
    Registration again = index.Register(9, [&](const QByteArray &) { log << "again"; });
    index.Handler(9)({});
    EXPECT_EQ(log, (QStringList{"first", "again"}));
}

// The first frame's handler removes its own registration while it is executing. The second frame
// then has an unknown code: it is skipped but still consumed, so calls is 1 while used covers both
// 3-byte frames.
TEST(CommandIndex, AHandlerMayDropItsOwnTokenWhileItRuns)
{
    CommandIndex index;
    Registration token;
    int calls = 0;
    token = index.Register(4, [&](const QByteArray &) {
        ++calls;
        token.reset();
    });
    CommandDispatcher d(index);
    const QByteArray two = MessageFrameWriter(4).frame() + MessageFrameWriter(4).frame();
    int used = 0;
    d.Dispatch(two.constData(), int(two.size()), &used);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(used, two.size());
    EXPECT_FALSE(index.Has(4));
}
