// The socket.io 0.9 wire format and the texts of the group service, without a network.

#include "client/group/GroupRequests.h"
#include "client/group/GroupText.h"
#include "client/group/SocketIoFrame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace zam;

TEST(SocketIoFrame, SplitsPacketsWithColonsInTheData)
{
    // Only the first three colons separate fields, so the colon inside "a:b" stays in the data.
    // The packet gives type 5, id "1+", an empty endpoint and the whole JSON text.
    const auto p = socketio::parsePacket(QStringLiteral("5:1+::{\"name\":\"a:b\"}"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, socketio::Event);
    EXPECT_EQ(p->id, QStringLiteral("1+"));
    EXPECT_EQ(p->endpoint, QString());
    EXPECT_EQ(p->data, QStringLiteral("{\"name\":\"a:b\"}"));

    // A heartbeat may stop after its second colon; the third one is needed only when data follows.
    const auto hb = socketio::parsePacket(QStringLiteral("2::"));
    ASSERT_TRUE(hb);
    EXPECT_EQ(hb->type, socketio::Heartbeat);
    EXPECT_TRUE(hb->data.isEmpty());
}

TEST(SocketIoFrame, RefusesWhatIsNoPacket)
{
    // "5" and "5:" have too few colons, "x::" and ":::" have no digit for a type, and "12::" is
    // refused although its type is a number.
    for (const char *text : {"", "5", "x::", "12::", "5:", ":::", "hello world"})
        EXPECT_FALSE(socketio::parsePacket(QString::fromUtf8(text))) << text;
}

TEST(SocketIoFrame, EventsNeedTheDefaultEndpointAndAJsonObjectWithAName)
{
    struct Case
    {
        const char *frame;
        bool event;
    };
    const Case cases[] = {
        {"5:::{\"name\":\"group.x\",\"args\":[{\"id\":\"1\"}]}", true},
        {"5:::{\"name\":\"group.x\"}", true},       // no args: an empty object
        {"5:::", false},                            // nothing after the prefix
        {"5:::{", false},                           // broken JSON
        {"5:::[1,2]", false},                       // no object
        {"5:::{\"name\":7}", false},                // name is no text
        {"5::/chat:{\"name\":\"group.x\"}", false}, // another endpoint
        {"3:::{\"name\":\"group.x\"}", false},      // a plain message, not an event
    };
    for (const Case &c : cases) {
        const auto p = socketio::parsePacket(QString::fromUtf8(c.frame));
        // A frame that fails in either parser counts as no event. The && keeps an empty p from
        // being dereferenced.
        const bool isEvent = p && socketio::parseEvent(*p).has_value();
        EXPECT_EQ(isEvent, c.event) << c.frame;
    }
    // Only the first element of args is kept: the id read here is "1", and the second object has
    // no effect.
    const auto e = socketio::parseEvent(
        *socketio::parsePacket(QStringLiteral("5:::{\"name\":\"group.x\",\"args\":[{\"id\":\"1\"},{\"id\":\"2\"}]}")));
    EXPECT_EQ(e->args0.value(QStringLiteral("id")).toString(), QStringLiteral("1"));
}

TEST(SocketIoFrame, HandshakeReply)
{
    // The fields are session id, heartbeat time-out, close time-out and a comma-separated list of
    // transports.
    const auto h = socketio::parseHandshake("Ab_9-x:60:60:websocket,xhr-polling");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->sessionId, QStringLiteral("Ab_9-x"));
    EXPECT_EQ(h->heartbeatTimeout, 60);
    EXPECT_EQ(h->transports, (QStringList{"websocket", "xhr-polling"}));
    // A service without heartbeats leaves the time-out empty.
    EXPECT_EQ(socketio::parseHandshake("abc::60:websocket")->heartbeatTimeout, 0);

    // Time-outs must be numbers and not negative. The session id may hold no slash or space,
    // because a socket.io client puts it into the path of its next URL. A refusal must also fill
    // in the error text.
    for (const char *bad : {"", "abc", "abc:sixty:60", "../x:60:60", "a b:60:60", "abc:-1:60"}) {
        QString error;
        EXPECT_FALSE(socketio::parseHandshake(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(GroupRequests, GroupInfoRequestIsBuiltAsJson)
{
    // The quote in the id would end the JSON string early if the frame were pasted together as
    // text.
    const QString frame = group::requests::groupInfo(QStringLiteral("12\"3"));
    ASSERT_TRUE(frame.startsWith(QStringLiteral("5:::")));
    const QJsonObject o = QJsonDocument::fromJson(frame.mid(4).toUtf8()).object();
    EXPECT_EQ(o.value("name").toString(), QStringLiteral("group.info"));
    const QJsonObject args = o.value("args").toArray().at(0).toObject();
    EXPECT_EQ(args.value("id").toString(), QString());
    const QJsonObject g = args.value("groups").toArray().at(0).toObject();
    EXPECT_EQ(g.value("id").toString(), QStringLiteral("12\"3")); // quotes stay inside the text
    // toInt() gives 0 for a text as well, so the type has to be checked too. QJsonValue reports
    // any number as a double.
    EXPECT_TRUE(g.value("version").isDouble());
    EXPECT_EQ(g.value("version").toInt(), 0);
    // The id holds no space, so a space here could only come from indented JSON.
    EXPECT_FALSE(frame.contains(QLatin1Char(' ')));
}

TEST(GroupText, LineBreaksRoundTrip)
{
    // The input holds a backslash and a letter for each half of the line break, six characters in
    // all; the result has four.
    EXPECT_EQ(group::restoreText(QStringLiteral("a\\r\\nb")), QStringLiteral("a\r\nb"));
    // Brackets mark a backslash sequence that the user typed, so it comes back as typed and not as
    // a line break.
    EXPECT_EQ(group::restoreText(QStringLiteral("path [\\r][\\n] typed")), QStringLiteral("path \\r\\n typed"));
    for (const QString &text : {QStringLiteral("one\r\ntwo"), QStringLiteral("typed \\r\\n literally\r\nnext"),
                                QStringLiteral("no breaks"), QString()}) {
        EXPECT_EQ(group::restoreText(group::escapeText(text)), text) << text.toStdString();
    }
}

TEST(GroupText, FontTextFromStyle)
{
    // The array holds name, size, colour and style, while the text puts the style before the
    // colour. An array with fewer than four entries, or with a number among them, gives an empty
    // text.
    const QJsonArray style{"宋体", "10", "$000000", "fsBold"};
    EXPECT_EQ(group::fontText(style), QStringLiteral("\"宋体\", 10, [fsBold], [$000000]"));
    EXPECT_EQ(group::fontText(QJsonArray{"a", "b"}), QString());
    EXPECT_EQ(group::fontText(QJsonArray{"a", 10, "c", "d"}), QString());
}

TEST(GroupText, ServerTimesAreShownInTheServicesZoneWhateverTheMachinesZone)
{
    const QByteArray oldTz = qgetenv("TZ");
    // Every member of a group sees the same time for a line, wherever their machine is.
    for (const char *zone : {"Asia/Shanghai", "Europe/Berlin", "America/New_York", "UTC"}) {
        qputenv("TZ", zone);
        // tzset makes the C library take over the changed TZ; without it the loop could test the
        // same zone four times.
        tzset();
        EXPECT_EQ(group::serverZoneTime(0).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                  QStringLiteral("1970-01-01 08:00:00"))
            << zone;
        // This instant is 22:13:20 UTC on 14 November, and eight hours more carry it into the next
        // day.
        EXPECT_EQ(group::serverZoneTime(1700000000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                  QStringLiteral("2023-11-15 06:13:20"))
            << zone;
        // The instant itself is kept.
        EXPECT_EQ(group::serverZoneTime(0).toSecsSinceEpoch(), 0) << zone;
    }
    // The environment belongs to the whole process, so later tests would otherwise run in the last
    // zone of the loop. An unset TZ reads as empty and is unset again.
    if (oldTz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();

    // Milliseconds are rounded to the nearest second: 1499 gives 1 and 1500 gives 2. NaN gives 0.
    EXPECT_EQ(group::serverStampSeconds(1499), 1);
    EXPECT_EQ(group::serverStampSeconds(1500), 2);
    EXPECT_EQ(group::serverStampSeconds(1700000000123.0), 1700000000);
    EXPECT_EQ(group::serverStampSeconds(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(GroupText, PictureNamesStayInsideTheFolder)
{
    struct Case
    {
        const char *file;
        const char *name; // nullptr: refused
    };
    // Both kinds of slash separate folders, and only the part after the last one is kept. What
    // remains is refused if it is empty, "..", or holds a line break or a colon.
    const Case cases[] = {
        {"face.png", "face.png"},
        {"../../.ssh/authorized_keys", "authorized_keys"},
        {"C:\\Windows\\evil.gif", "evil.gif"},
        {"/etc/passwd", "passwd"},
        {"..", nullptr},
        {"dir/..", nullptr},
        {"", nullptr},
        {"trailing/", nullptr},
        {"a\nb.png", nullptr},
        {"c:x.png", nullptr},
    };
    for (const Case &c : cases) {
        const auto name = group::safePictureName(QString::fromUtf8(c.file));
        // value_or turns a refusal into a readable text, so the comparison fails with a message
        // and an empty optional is never read.
        if (c.name)
            EXPECT_EQ(name.value_or(QStringLiteral("<refused>")), QString::fromUtf8(c.name)) << c.file;
        else
            EXPECT_FALSE(name) << c.file;
    }
    EXPECT_TRUE(group::isHexHash(QStringLiteral("0123456789abcdefABCDEF0123456789")));
    for (const char *bad : {"", "xyz", "../a", "ab cd", "0x12"})
        EXPECT_FALSE(group::isHexHash(QString::fromUtf8(bad))) << bad;
}

TEST(GroupText, ServerTextsAreEscapedForHtml)
{
    // The CR LF pair becomes a single <br>, and the quotes are escaped along with the angle
    // brackets and the ampersand.
    EXPECT_EQ(group::toHtml(QStringLiteral("<img src=x onerror=alert(1)> & \"q\"\r\nnext")),
              QStringLiteral("&lt;img src=x onerror=alert(1)&gt; &amp; &quot;q&quot;<br>next"));
}
