// The group client against the real socket.io 0.9 server (tests/fakes/group/group_server.js run by node): the
// story of a few users in one group, a killed service, and frames a broken service might send.

#include "GroupLiveFixture.h"

#include "base/Digests.h"
#include "client/group/SocketIoFrame.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zamtest::GroupServer;
using zamtest::waitFor;

namespace {

TEST_F(GroupLive, ConnectSubscribeAndGroupInformation)
{
    GroupTestClient &alice = client("alice");
    ASSERT_TRUE(hasGroupInfo(alice)) << alice.group->LastError().toStdString() << server->log().toStdString();

    const QJsonArray subscribes = server->received("alice", "group.subscribe");
    ASSERT_EQ(subscribes.size(), 1);
    EXPECT_EQ(subscribes[0].toObject()["args"].toObject()["id"].toString(), QStringLiteral("alice"));
    const QJsonObject info = server->received("alice", "group.info")[0].toObject()["args"].toObject();
    EXPECT_EQ(info["groups"].toArray()[0].toObject()["id"].toString(), QStringLiteral("1000"));
    EXPECT_EQ(info["groups"].toArray()[0].toObject()["version"].toInt(-1), 0);

    TZamtrelTeamNew *t = alice.team("1000");
    EXPECT_EQ(t->Name, QStringLiteral("研发部"));
    EXPECT_EQ(t->Creator, QStringLiteral("alice"));
    EXPECT_EQ(t->Notice, QStringLiteral("第一行\r\n第二行"));
    EXPECT_EQ(t->Managers, QStringLiteral("alice\n"));
    EXPECT_EQ(t->Auth, 1);
    EXPECT_FALSE(alice.team("2000")); // not a member there
    EXPECT_EQ(alice.form.calls.mid(0, 3),
              (QStringList{"ReconnectTimer(off)", "SendWebGroupSubscribe", "RequestWebGroupInfo(1000)"}));
    EXPECT_TRUE(alice.form.calls.contains("UpdateWebGroupItem(1000)"));
}

TEST_F(GroupLive, SayReachesTheOtherMembers)
{
    GroupTestClient &alice = client("alice");
    GroupTestClient &bob = client("bob");
    ASSERT_TRUE(hasGroupInfo(alice));
    ASSERT_TRUE(hasGroupInfo(bob));

    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    alice.group->SendText(zam::group::requests::say("1000", "m1", {"宋体", "10", "$000000", "fsBold"},
                                                    QStringLiteral("你好 <b>\r\n第二行 \\r\\n 原样")));
    ASSERT_TRUE(waitFor([&] { return !bob.form.messages.empty(); }, 10000));
    const auto &m = bob.form.messages.front();
    EXPECT_EQ(m.groupId, QStringLiteral("1000"));
    EXPECT_EQ(m.sender, QStringLiteral("alice"));
    EXPECT_EQ(m.text, QStringLiteral("你好 <b>\r\n第二行 \\r\\n 原样"));
    EXPECT_EQ(m.style, QStringLiteral("\"宋体\", 10, [fsBold], [$000000]"));
    EXPECT_EQ(m.id, QStringLiteral("m1"));
    EXPECT_GE(m.time, before);
    EXPECT_LE(m.time, QDateTime::currentDateTime().addSecs(2));
    EXPECT_EQ(m.time.offsetFromUtc(), 8 * 3600) << "shown in the service's zone";

    // The service sends the line to the others, not back to its sender; zed is in no group of alice.
    EXPECT_TRUE(alice.form.messages.empty());
}

TEST_F(GroupLive, PicturesGoUpAndComeDown)
{
    GroupTestClient &alice = client("alice");
    GroupTestClient &bob = client("bob");
    ASSERT_TRUE(hasGroupInfo(alice));
    ASSERT_TRUE(hasGroupInfo(bob));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += QByteArray(5000, 'x');
    const QString local = dir.filePath("send/笑脸.png");
    ASSERT_TRUE(zamtest::writeFile(local, png));
    const QString hash = zam::StringToMD5Hex(png);

    // The line goes first; the service has no copy, so the client uploads it and tells the group.
    alice.group->AddPendingUpload(hash, {local, "1000"});
    alice.group->SendText(
        zam::group::requests::say("1000", "m2", {"宋体", "10", "$000000", ""}, "看图", {{hash, "笑脸.png"}}));
    ASSERT_TRUE(waitFor([&] { return !alice.uploaded.isEmpty() || !alice.failures.isEmpty(); }, 10000));
    EXPECT_EQ(alice.failures, QStringList{});
    EXPECT_TRUE(alice.group->PendingUploads().empty());
    ASSERT_TRUE(waitFor([&] { return !bob.downloaded.isEmpty() || !bob.failures.isEmpty(); }, 10000));
    ASSERT_EQ(bob.downloaded, QStringList{dir.filePath("bob/笑脸.png")}) << bob.failures.join(' ').toStdString();
    EXPECT_EQ(zamtest::readFile(bob.downloaded[0]), png);

    // Once stored, a picture comes with the line itself.
    GroupTestClient &carol = client("carol");
    ASSERT_TRUE(hasGroupInfo(carol));
    alice.group->SendText(
        zam::group::requests::say("1000", "m3", {"宋体", "10", "$000000", ""}, "again", {{hash, "again.png"}}));
    ASSERT_TRUE(waitFor([&] { return !carol.downloaded.isEmpty(); }, 10000)) << carol.failures.join(' ').toStdString();
    EXPECT_EQ(carol.downloaded, QStringList{dir.filePath("carol/again.png")});

    // A hostile file name lands inside the picture folder; a hash that is no hex is not fetched at all.
    ASSERT_TRUE(server->emitTo("carol", "group.file.broadcast",
                               {{"files", QJsonArray{QJsonObject{{"file", "../../escaped.png"}, {"hash", hash}},
                                                     QJsonObject{{"file", "x.png"}, {"hash", "../file"}}}}}));
    ASSERT_TRUE(waitFor([&] { return carol.downloaded.size() == 2; }, 10000));
    EXPECT_EQ(carol.downloaded[1], dir.filePath("carol/escaped.png"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escaped.png")));
    EXPECT_FALSE(carol.form.calls.join(' ').contains("../"));

    // Bytes that do not match their hash are not kept.
    const QString wrong = QStringLiteral("0123456789abcdef0123456789abcdef");
    carol.form.DownloadWebGroupFile(wrong, "wrong.png", 0);
    ASSERT_TRUE(waitFor([&] { return !carol.failures.isEmpty(); }, 10000));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("carol/wrong.png")));
}

TEST_F(GroupLive, RefusedUploadIsReportedAndNotAnnounced)
{
    GroupTestClient &alice = client("alice");
    ASSERT_TRUE(hasGroupInfo(alice));
    const QString local = dir.filePath("send/a.png");
    ASSERT_TRUE(zamtest::writeFile(local, "picture bytes"));
    // The hash names other bytes: the image port refuses them.
    const QString hash = zam::StringToMD5Hex(QByteArray("other bytes"));
    alice.group->AddPendingUpload(hash, {local, "1000"});
    alice.group->SendText(
        zam::group::requests::say("1000", "m4", {"宋体", "10", "$000000", ""}, "x", {{hash, "a.png"}}));
    ASSERT_TRUE(waitFor([&] { return !alice.failures.isEmpty(); }, 10000));
    EXPECT_TRUE(alice.uploaded.isEmpty());
    EXPECT_EQ(server->received("alice", "group.file", 1, 1).size(), 0);
}

TEST_F(GroupLive, MembersComeAndGo)
{
    GroupTestClient &alice = client("alice");
    GroupTestClient &bob = client("bob");
    GroupTestClient &carol = client("carol");
    for (GroupTestClient *c : {&alice, &bob, &carol})
        ASSERT_TRUE(hasGroupInfo(*c));

    // Alice removes carol: everyone left forgets her, and carol loses the group.
    alice.group->SendText(
        zam::group::requests::request("group.member.remove", {{"id", "1000"}, {"users", QJsonArray{"carol"}}}));
    ASSERT_TRUE(waitFor([&] { return carol.form.count("WebGroupQuitted(1000)") == 1; }, 10000));
    EXPECT_FALSE(carol.team("1000"));
    ASSERT_TRUE(waitFor([&] { return bob.team("1000")->Members().size() == 2; }, 10000));
    ASSERT_TRUE(waitFor([&] { return alice.team("1000")->Members().size() == 2; }, 10000));

    // Bob leaves by himself.
    bob.group->SendText(zam::group::requests::request("group.member.leave", {{"id", "1000"}}));
    ASSERT_TRUE(waitFor([&] { return bob.form.count("WebGroupQuitted(1000)") == 1; }, 10000));
    ASSERT_TRUE(waitFor([&] { return alice.team("1000")->Members().size() == 1; }, 10000));

    // Alice adds dave; his entry arrives with the group's data.
    alice.group->SendText(
        zam::group::requests::request("group.member.add", {{"id", "1000"}, {"users", QJsonArray{"dave"}}}));
    ASSERT_TRUE(waitFor(
        [&] {
            const auto &m = alice.team("1000")->Members();
            return std::any_of(m.begin(), m.end(), [](const auto &i) { return i->UserID == "dave"; });
        },
        10000));

    // A new group by alice that carol is in shows on both sides.
    alice.group->SendText(zam::group::requests::add("新群", false, {"carol"}));
    ASSERT_TRUE(waitFor([&] { return alice.form.calls.join(' ').contains("ShowCreateResult(,1000"); }, 500) ||
                waitFor([&] { return alice.group->GetTeamList().Count() == 2; }, 10000));
    ASSERT_TRUE(waitFor([&] { return carol.group->GetTeamList().Count() == 1; }, 10000));
    EXPECT_EQ(carol.group->GetTeamList().Items()[0]->Name, QStringLiteral("新群"));

    // Alice dissolves it.
    const QString id = carol.group->GetTeamList().Items()[0]->ID;
    alice.group->SendText(zam::group::requests::request("group.remove", {{"id", id}}));
    ASSERT_TRUE(waitFor([&] { return carol.form.count(QStringLiteral("WebGroupDisbanded(%1)").arg(id)) == 1; }, 10000));
    EXPECT_EQ(carol.group->GetTeamList().Count(), 0);
    ASSERT_TRUE(waitFor([&] { return alice.form.count(QStringLiteral("WebGroupDisbanded(%1)").arg(id)) == 1; }, 10000));
}

TEST_F(GroupLive, KilledServiceIsReconnectedByTheTimer)
{
    GroupTestClient &alice = client("alice");
    ASSERT_TRUE(hasGroupInfo(alice));
    const int port = server->port();
    const int imagePort = server->imagePort();

    // The protocol client is offline for a while: the timer runs but does not reconnect.
    alice.clientConnected = false;
    server->kill();
    ASSERT_TRUE(waitFor([&] { return alice.form.reconnectEnabled; }, 10000));
    EXPECT_FALSE(alice.group->IsOpen());
    EXPECT_TRUE(alice.reconnect.Enabled());
    waitFor([] { return false; }, 400);
    EXPECT_EQ(alice.reconnects, 0);

    // Back online, but the service is still down: each try fails and the timer keeps going.
    alice.clientConnected = true;
    ASSERT_TRUE(waitFor([&] { return alice.reconnects >= 2 && alice.connectFailures >= 2; }, 10000));
    EXPECT_TRUE(alice.reconnect.Enabled());

    // The service returns on the same port: the next tick connects, subscribes and stops the timer.
    GroupServer::Options options;
    options.port = port;
    options.imagePort = imagePort;
    server = std::make_unique<GroupServer>(options);
    ASSERT_TRUE(server->isRunning()) << server->log().toStdString();
    ASSERT_TRUE(seed(*server));
    ASSERT_TRUE(hasGroupInfo(alice)) << alice.group->LastError().toStdString();
    EXPECT_FALSE(alice.reconnect.Enabled());
    EXPECT_EQ(alice.team("1000")->Name, QStringLiteral("研发部"));
    EXPECT_EQ(server->received("alice", "group.subscribe").size(), 1);
}

TEST_F(GroupLive, SilentServiceIsDroppedAndReconnected)
{
    // A service that beats every 0.3 s and allows 1 s without a beat: a second and a bit of silence is a dead link.
    GroupServer::Options options;
    options.heartbeatSeconds = 0.3;
    options.heartbeatTimeoutSeconds = 1;
    server = std::make_unique<GroupServer>(options);
    ASSERT_TRUE(server->isRunning());
    ASSERT_TRUE(seed(*server));
    GroupTestClient &alice = client("alice");
    alice.heartbeatMs = 200;
    alice.connectGroup();
    ASSERT_TRUE(alice.waitReady(1));
    // Beats keep a quiet but living link up.
    waitFor([] { return false; }, 1500);
    ASSERT_TRUE(alice.group->IsOpen());
    EXPECT_EQ(alice.reconnects, 0);

    server->pause();
    ASSERT_TRUE(waitFor([&] { return alice.form.reconnectEnabled; }, 5000));
    server->resume();
    ASSERT_TRUE(alice.waitReady(1, 10000));
    EXPECT_GE(alice.reconnects, 1);
    EXPECT_FALSE(alice.reconnect.Enabled());
}

TEST_F(GroupLive, HeartbeatsBothWays)
{
    GroupTestClient &alice = client("alice");
    alice.heartbeatMs = 100;
    alice.connectGroup();
    ASSERT_TRUE(alice.waitReady(1));
    // Our own beat, every interval.
    EXPECT_GE(server->received("alice", "heartbeat", 3, 10).size(), 3);

    // The service's beat is answered at once.
    GroupTestClient &bob = client("bob");
    ASSERT_TRUE(bob.waitReady(1));
    const int before = server->received("bob", "heartbeat", 0, 0).size();
    ASSERT_TRUE(server->raw("bob", "2::"));
    EXPECT_EQ(server->received("bob", "heartbeat", before + 1, 10).size(), before + 1);
}

TEST_F(GroupLive, MalformedFramesAndEventsAreIgnored)
{
    GroupTestClient &bob = client("bob");
    ASSERT_TRUE(hasGroupInfo(bob));
    bob.form.clear();
    const char *frames[] = {
        "",
        "garbage",
        "5:::",
        "5:::{",
        "5:::[]",
        "5:::{\"name\":\"group.nothing\",\"args\":[{}]}",
        "5:::{\"name\":\"group.say.broadcast\",\"args\":\"text\"}",
        "5:::{\"name\":\"group.info.response\",\"args\":[{\"groups\":[{\"id\":{},\"users\":7}]}]}",
        "5:::{\"name\":\"group.member.remove.broadcast\",\"args\":[{\"id\":\"1000\",\"users\":{\"a\":1}}]}",
        "5:::{\"name\":\"group.subscribe.response\",\"args\":[{\"groups\":null}]}",
        "5::/other:{\"name\":\"group.remove.broadcast\",\"args\":[{\"id\":\"1000\"}]}",
        "9::",
        "\xF0\x9F\x98\x80\xE4\xB8",
    };
    for (const char *f : frames)
        ASSERT_TRUE(server->raw("bob", QString::fromUtf8(f)));
    // The link is still good: a real event after the rubbish is handled.
    ASSERT_TRUE(server->emitTo("bob", "group.update.broadcast", {{"id", "1000"}}));
    ASSERT_TRUE(waitFor([&] { return bob.form.count("RequestWebGroupInfo(1000)") == 1; }, 10000));
    EXPECT_TRUE(bob.group->IsOpen());
    EXPECT_TRUE(bob.team("1000"));
    EXPECT_EQ(bob.team("1000")->Members().size(), 3u);
    EXPECT_FALSE(bob.form.calls.join(' ').contains("Disbanded"));
}

TEST_F(GroupLive, OversizedFrameDropsTheLinkNotTheClient)
{
    GroupTestClient &bob = client("bob");
    ASSERT_TRUE(hasGroupInfo(bob));
    ASSERT_TRUE(server->raw("bob", "5:::{\"name\":\"group.update.broadcast\",\"args\":[{\"id\":\"", 17 * 1024 * 1024));
    ASSERT_TRUE(waitFor([&] { return bob.form.reconnectEnabled; }, 20000));
    EXPECT_EQ(bob.form.count("RequestWebGroupInfo(1000)"), 1); // only the one after subscribing
    // The timer brings the link back.
    ASSERT_TRUE(waitFor([&] { return bob.reconnects >= 1 && bob.group->IsOpen(); }, 10000));
}

TEST_F(GroupLive, HandshakeFailuresStartTheReconnectTimer)
{
    GroupTestClient &alice = client("alice");
    // A port where nothing answers the handshake.
    alice.port = 1;
    alice.connectGroup();
    ASSERT_TRUE(waitFor([&] { return !alice.group->LastError().isEmpty(); }, 10000));
    EXPECT_FALSE(alice.group->IsOpen());
    EXPECT_TRUE(alice.form.reconnectEnabled);
}

// The service also speaks WebSocket version 8 (the draft the group service was written for) with the same frames.
// Qt's WebSocket announces version 13 whatever it is given, so this side is driven by hand.
TEST_F(GroupLive, ServiceSpeaksWebSocketVersion8)
{
    QNetworkAccessManager http;
    QNetworkReply *reply =
        http.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/socket.io/1/").arg(server->port()))));
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }, 10000));
    const auto handshake = zam::socketio::parseHandshake(reply->readAll());
    reply->deleteLater();
    ASSERT_TRUE(handshake);

    QTcpSocket tcp;
    tcp.connectToHost(QStringLiteral("127.0.0.1"), quint16(server->port()));
    ASSERT_TRUE(waitFor([&] { return tcp.state() == QAbstractSocket::ConnectedState; }, 10000));
    const QByteArray key = QByteArray("zamtrel-group-v8").toBase64();
    tcp.write("GET /socket.io/1/websocket/" + handshake->sessionId.toLatin1() +
              " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: " +
              key + "\r\nSec-WebSocket-Version: 8\r\n\r\n");
    QByteArray in;
    auto readUntil = [&](const std::function<bool()> &done) {
        return waitFor(
            [&] {
                in += tcp.readAll();
                return done();
            },
            10000);
    };
    ASSERT_TRUE(readUntil([&] { return in.contains("\r\n\r\n"); }));
    const QByteArray head = in.left(in.indexOf("\r\n\r\n") + 4);
    in.remove(0, head.size());
    EXPECT_TRUE(head.startsWith("HTTP/1.1 101")) << head.constData();
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    EXPECT_TRUE(head.contains("Sec-WebSocket-Accept: " + accept)) << head.constData();

    // One unmasked text frame from the server (short payloads only here).
    auto nextFrame = [&]() -> QByteArray {
        if (!readUntil([&] { return in.size() >= 2 && in.size() >= 2 + (uchar(in[1]) & 0x7f); }))
            return {};
        EXPECT_EQ(uchar(in[0]), 0x81);
        const int len = uchar(in[1]) & 0x7f;
        EXPECT_LT(len, 126);
        const QByteArray payload = in.mid(2, len);
        in.remove(0, 2 + len);
        return payload;
    };
    EXPECT_EQ(nextFrame(), QByteArray("1::"));

    // A masked text frame from us, as every client frame must be.
    const QByteArray text = zam::group::requests::subscribe(QStringLiteral("alice")).toUtf8();
    ASSERT_LT(text.size(), 126);
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    QByteArray frame;
    frame.append(char(0x81)).append(char(0x80 | text.size())).append(mask, 4);
    for (int i = 0; i < text.size(); ++i)
        frame.append(char(text[i] ^ mask[i % 4]));
    tcp.write(frame);
    const auto packet = zam::socketio::parsePacket(QString::fromUtf8(nextFrame()));
    ASSERT_TRUE(packet);
    const auto event = zam::socketio::parseEvent(*packet);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, QStringLiteral("group.subscribe.response"));
    EXPECT_EQ(event->args0.value("groups").toArray(), QJsonArray{"1000"});
}

} // namespace

namespace {

// A group service of its own making (no socket.io): answers the handshake with the heartbeat time-out it is given,
// takes the WebSocket upgrade, then never says a word, and counts the client's heartbeats.
class SilentGroupService : public QObject
{
public:
    explicit SilentGroupService(QByteArray heartbeatTimeout)
        : m_timeout(std::move(heartbeatTimeout))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        });
    }
    int port() const { return m_server.serverPort(); }
    int heartbeats = 0;
    bool upgraded = false;
    bool closed = false;

private:
    void serve(QTcpSocket *s)
    {
        QByteArray &in = m_input[s];
        in += s->readAll();
        if (!m_open.contains(s)) {
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray request = in.left(end);
            in.remove(0, end + 4);
            if (!request.contains("/websocket/")) {
                const QByteArray body = "sid1:" + m_timeout + ":60:websocket";
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                s->disconnectFromHost();
                return;
            }
            QByteArray key;
            for (const QByteArray &line : request.split('\n'))
                if (line.toLower().startsWith("sec-websocket-key:"))
                    key = line.mid(line.indexOf(':') + 1).trimmed();
            const QByteArray accept =
                QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                    .toBase64();
            s->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Accept: " +
                     accept + "\r\n\r\n");
            m_open.insert(s);
            upgraded = true;
            connect(s, &QTcpSocket::disconnected, this, [this] { closed = true; });
        }
        // Masked client frames with short payloads: text "2::" is a heartbeat.
        while (in.size() >= 6) {
            const int length = uchar(in[1]) & 0x7F;
            if (length >= 126 || in.size() < 6 + length)
                break;
            QByteArray payload = in.mid(6, length);
            for (int i = 0; i < length; ++i)
                payload[i] = char(payload[i] ^ in[2 + i % 4]);
            if ((uchar(in[0]) & 0x0F) == 1 && payload == "2::")
                ++heartbeats;
            in.remove(0, 6 + length);
        }
    }

    QTcpServer m_server;
    QByteArray m_timeout;
    QHash<QTcpSocket *, QByteArray> m_input;
    QSet<QTcpSocket *> m_open;
};

} // namespace

TEST(GroupHostileService, AHugeHeartbeatTimeOutDoesNotDropAQuietLink)
{
    // 4294968 s in milliseconds wraps a 32-bit int to 704 ms: a link would be dropped after less than a second of
    // the silence the service announced as allowed for weeks.
    SilentGroupService service("4294968");
    RecordingMainForm form;
    TGroup group(form, &form);
    group.Host = QStringLiteral("127.0.0.1");
    group.Port = service.port();
    group.LoginName = QStringLiteral("alice");
    group.SetHandshakeTimeout(5000);
    group.SetHeartbeatInterval(100);
    group.Connect();
    ASSERT_TRUE(waitFor([&] { return group.IsOpen(); }, 10000)) << group.LastError().toStdString();
    // Twenty beats (two seconds by the client's own timer) with nothing heard: still open, still beating.
    EXPECT_TRUE(waitFor([&] { return service.heartbeats >= 20 || service.closed; }, 30000));
    EXPECT_GE(service.heartbeats, 20);
    EXPECT_FALSE(service.closed);
    EXPECT_TRUE(group.IsOpen());
}
