/*
 * Drives the client settings through load, set and reload, and checks both the getters and the XML
 * left on disk. A test typically takes an object from makeSettings(), loads it, calls setters,
 * then reads the written file back through elementOf() and valueOf() or compares its bytes with
 * the seed. A second object over the same folders plays the part of a program restart. Since
 * loading a good seed creates no writable copy, the existence of clientFile() or serverFile()
 * shows whether a setter saved. Further tests cover the run-at-logon entry, the proxy password and
 * the file times that decide which login server holds.
 */
#include "SettingsFixture.h"

#include "base/Exception.h"
#include "base/HexCipher.h"
#include "client/settings/SettingsXml.h"

using namespace zam::settings;

namespace {

// Parses the file afresh on each call, so it sees what is on disk now and not what a settings
// object holds in memory. Use the returned element before the next call, which replaces the
// document behind it. The load is checked with EXPECT because ASSERT cannot be used in a function
// that returns a value.
QDomElement elementOf(const QString &path, const QString &name)
{
    static SettingsXmlFile f; // keeps the document alive for the returned element
    f = SettingsXmlFile();
    EXPECT_TRUE(f.load(path)) << path.toStdString();
    return f.element(name);
}

QString valueOf(const QString &path, const QString &name, const QString &attr = "Value")
{
    // An absent attribute reads as an empty string, so a comparison with "" does not tell a
    // missing attribute from an empty one.
    return elementOf(path, name).attribute(attr);
}

} // namespace

class ClientSettingsTest : public SettingsFixture
{
};

TEST_F(ClientSettingsTest, SeedLoadsWithoutWritingAnything)
{
    auto s = makeSettings();
    s->LoadClientConfig();
    EXPECT_TRUE(s->AutoConnect());
    EXPECT_EQ(s->AutoConnectTimes(), 10);
    EXPECT_EQ(s->MainListenPort(), 8000);
    EXPECT_EQ(s->LoginServerAddress(), "127.0.0.1");
    EXPECT_EQ(s->LoginState(), 1);
    EXPECT_FALSE(s->HasSavedPassword());
    EXPECT_FALSE(s->AutoLogin());
    EXPECT_TRUE(s->RememberedLogins().isEmpty());
    EXPECT_EQ(s->ProxyPasswordKey(), "Kelvorandimet");
    // Reading leaves the program folder's seed as the only copy.
    EXPECT_FALSE(QFile::exists(clientFile()));
    EXPECT_EQ(zamtest::readFile(assets + "/XML/ClientConfig.XML"), seed("ClientConfig.XML"));
}

TEST_F(ClientSettingsTest, LoadRules)
{
    struct Case
    {
        const char *name;
        QByteArray from, to;
        // The fields after the replacement pair are the expected AutoConnect, AutoLogin and
        // HasSavedPassword. In the second case AutoConnect is still "True" in the file, yet
        // Times="0" makes the getter return false.
        bool autoConnect, autoLogin, hasSaved;
    } cases[] = {
        {"interval in the file is ignored", "Interval=\"60\" Times=\"10\"", "Interval=\"30\" Times=\"3\"", true, false,
         false},
        {"no attempts means no reconnection", "Times=\"10\"", "Times=\"0\"", false, false, false},
        {"reconnection switched off", "<AutoConnect Value=\"True\"", "<AutoConnect Value=\"False\"", false, false,
         false},
        {"automatic login needs a saved password", "<AutoLogin Value=\"False\"/>", "<AutoLogin Value=\"True\"/>", true,
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeClientConfig(c.from, c.to);
        auto s = makeSettings();
        s->LoadClientConfig();
        EXPECT_EQ(s->AutoConnect(), c.autoConnect);
        EXPECT_EQ(s->AutoLogin(), c.autoLogin);
        EXPECT_EQ(s->HasSavedPassword(), c.hasSaved);
        // The first case puts 30 in the file and must still land in 60 to 179, so the loaded
        // interval cannot be the file's own value.
        EXPECT_GE(s->AutoConnectInterval(), 60);
        EXPECT_LE(s->AutoConnectInterval(), 179);
    }

    // With a saved password the automatic login stays on and the password belongs to the saved login name.
    QByteArray text = seed("ClientConfig.XML");
    text.replace("<LoginName Value=\"\"/>", "<LoginName Value=\"bob\"/>");
    // Nothing in this test has sealed a password, so the text stands for no real one. Loading must
    // accept it as saved without opening it; whether it can be opened is a separate question for
    // ReadSavedPassword().
    text.replace("<Password Value=\"\"/>", "<Password Value=\"gcm1:AAAA\"/>");
    text.replace("<AutoLogin Value=\"False\"/>", "<AutoLogin Value=\"True\"/>");
    text.replace("<LoginedUsers/>", "<LoginedUsers>\r\n\t\t<User Password=\"p1\">ann</User>\r\n\t\t<User>bob</User>\r\n"
                                    "\t</LoginedUsers>");
    ASSERT_TRUE(zamtest::writeFile(clientFile(), text));
    auto s = makeSettings();
    s->LoadClientConfig();
    EXPECT_TRUE(s->AutoLogin());
    EXPECT_TRUE(s->HasSavedPassword());
    // Both ann and bob are remembered and ann is the one with a password in the list, but the
    // owner comes from the LoginName element, hence bob.
    EXPECT_EQ(s->SavedPasswordOwner(), "bob");
    // The list keeps file order, and a User element without a Password attribute gives an empty
    // password.
    EXPECT_EQ(s->RememberedLogins(), (QList<TLoginUser>{{"ann", "p1"}, {"bob", ""}}));
}

// Every element the client reads must be there; the load fails (and the caller retries) instead of guessing.
TEST_F(ClientSettingsTest, MissingOrInvalidElementsFailTheLoadAndKeepTheOldValues)
{
    // Each entry is a whole seed line with its tab and line ending, so replacing it with nothing
    // removes exactly that element. The text must match the seed byte for byte, or
    // writeClientConfig() reports it.
    const QByteArray lines[] = {
        "\t<AutoConnect Value=\"True\" Interval=\"60\" Times=\"10\"/>\r\n",
        "\t<ProxyServer Type=\"0\" Address=\"\" Port=\"0\" UserName=\"\" Password=\"\" Domain=\"\"/>\r\n",
        "\t<LoginName Value=\"\"/>\r\n",
        "\t<Password Value=\"\"/>\r\n",
        "\t<LoginState Value=\"1\"/>\r\n",
        "\t<AutoLogin Value=\"False\"/>\r\n",
        "\t<AutoStart Value=\"False\"/>\r\n",
        "\t<LoginedUsers/>\r\n",
        "\t<MainListenPort Value=\"8000\"/>\r\n",
        "\t<UserPort443 Value=\"False\"/>\r\n",
    };
    // One object is loaded from the good seed first and then reused, so that the failed loads
    // below have old values to keep.
    auto s = makeSettings();
    s->LoadClientConfig();
    for (const QByteArray &line : lines) {
        SCOPED_TRACE(line.trimmed().constData());
        writeClientConfig(line, "");
        EXPECT_THROW(s->LoadClientConfig(), zam::Exception);
        // Holds even in the round where the MainListenPort line itself is gone: 8000 is left over
        // from the first load.
        EXPECT_EQ(s->MainListenPort(), 8000);
    }
    // Here the elements are present but a value does not parse: a port that is no number, a flag
    // that is neither True nor False, and a proxy password that is not hexadecimal.
    const std::pair<QByteArray, QByteArray> invalid[] = {
        {"<MainListenPort Value=\"8000\"/>", "<MainListenPort Value=\"eighty\"/>"},
        {"<UserPort80 Value=\"False\"/>", "<UserPort80 Value=\"maybe\"/>"},
        {"Password=\"\" Domain", "Password=\"not hex!\" Domain"},
    };
    for (const auto &[from, to] : invalid) {
        SCOPED_TRACE(to.constData());
        writeClientConfig(from, to);
        EXPECT_THROW(s->LoadClientConfig(), zam::Exception);
    }
    // A copy that is no XML at all no longer stops the client: it goes aside and the seed takes over.
    ASSERT_TRUE(zamtest::writeFile(clientFile(), "<ClientConfig><AutoConnect"));
    EXPECT_NO_THROW(s->LoadClientConfig());
    // The damaged copy has been moved away and loading does not write a new one; the values come
    // straight from the program folder.
    EXPECT_FALSE(QFile::exists(clientFile()));
    QFile::remove(clientFile());
    // No setter has written a server file in this test, so with the seed gone there is no copy
    // left to fall back on and the load must fail.
    QFile::remove(assets + "/XML/ServerConfig.XML");
    EXPECT_THROW(s->LoadClientConfig(), zam::Exception);
}

// seed -> read -> set -> reread: each setter writes its file at once, into the writable copy, keeping what the
// program does not know.
TEST_F(ClientSettingsTest, SettersWriteAtOnceAndSurviveARestart)
{
    // The unknown element goes into the program folder's seed, not the writable copy. It can reach
    // clientFile() only if the first setter builds that copy from the whole seed document.
    QByteArray text = seed("ClientConfig.XML");
    text.replace("</ClientConfig>", "\t<Wizard Edition=\"7\"/>\r\n</ClientConfig>");
    ASSERT_TRUE(zamtest::writeFile(assets + "/XML/ClientConfig.XML", text));

    auto s = makeSettings();
    s->LoadClientConfig();
    s->SetMainListenPort(9000);
    // Checked before the next setter runs, so a save that waited for a later call would show up
    // here.
    EXPECT_EQ(valueOf(clientFile(), "MainListenPort"), "9000");
    s->SetUsePort80(true);
    s->SetUsePort443(true);
    s->SetAutoConnect(false);
    s->SetAutoConnectTimes(4);
    s->SetAutoConnectInterval(90);
    s->SetLoginServerPort(7000);
    s->SetLoginServerAddress("a.example,b.example");
    s->SetAutoStart(true);

    EXPECT_EQ(valueOf(clientFile(), "UserPort80"), "True");
    EXPECT_EQ(valueOf(clientFile(), "AutoConnect"), "False");
    EXPECT_EQ(valueOf(clientFile(), "AutoConnect", "Interval"), "90");
    EXPECT_EQ(valueOf(clientFile(), "AutoConnect", "Times"), "4");
    EXPECT_EQ(valueOf(clientFile(), "AutoStart"), "True");
    EXPECT_EQ(valueOf(clientFile(), "Wizard", "Edition"), "7");
    // The unknown element must also keep its place directly under the root, not merely survive
    // somewhere in the document.
    EXPECT_EQ(elementOf(clientFile(), "Wizard").parentNode().nodeName(), "ClientConfig");
    EXPECT_EQ(valueOf(serverFile(), "LoginServer", "Address"), "a.example,b.example");
    EXPECT_EQ(valueOf(serverFile(), "LoginServer", "Port"), "7000");
    // The server file's writer touches the login server only.
    EXPECT_TRUE(elementOf(serverFile(), "CaServer").hasAttribute("Port"));
    // The seeds stay as shipped.
    EXPECT_EQ(zamtest::readFile(assets + "/XML/ClientConfig.XML"), text);
    EXPECT_EQ(zamtest::readFile(assets + "/XML/ServerConfig.XML"), seed("ServerConfig.XML"));

    auto again = makeSettings();
    again->LoadClientConfig();
    EXPECT_EQ(again->MainListenPort(), 9000);
    EXPECT_TRUE(again->UsePort80());
    EXPECT_TRUE(again->UsePort443());
    EXPECT_FALSE(again->AutoConnect());
    // The interval of 90 is checked in the file above but not after the reload, because a loaded
    // interval does not follow the file, as LoadRules shows.
    EXPECT_EQ(again->AutoConnectTimes(), 4);
    EXPECT_EQ(again->LoginServerAddress(), "a.example,b.example");
    EXPECT_EQ(again->LoginServerPort(), 7000);
    EXPECT_TRUE(again->AutoStart());
}

TEST_F(ClientSettingsTest, SetterWritesNothingWhenTheValueStaysTheSame)
{
    auto s = makeSettings();
    s->LoadClientConfig();
    // 8000 and false are the values just loaded from the seed, so neither call is a change.
    s->SetMainListenPort(8000);
    s->SetAutoLogin(false);
    EXPECT_FALSE(QFile::exists(clientFile()));
    // The address setter compares with the host the link uses now, without regard to case.
    s->CurrentServerHost = [] { return QString("Chat.Example"); };
    s->SetLoginServerAddress("chat.example");
    EXPECT_FALSE(QFile::exists(serverFile()));
    s->SaveSettingsEnabled = false;
    // 8001 differs from the loaded 8000, so the switched-off saving is what keeps the file from
    // appearing.
    s->SetMainListenPort(8001);
    EXPECT_FALSE(QFile::exists(clientFile()));
}

TEST_F(ClientSettingsTest, LoginSettingsAfterALogin)
{
    struct Case
    {
        const char *name;
        LoginSaveRequest login;
        bool saved;
        QString leave;
    } cases[] = {
        {"remembered, away keeps its text", {"ann", "pw-ann", 2, "lunch", true}, true, "lunch"},
        {"busy state keeps no text", {"bob", "pw-bob", 3, "meeting", true}, true, ""},
        {"not remembered", {"cid", "pw-cid", 1, "", false}, false, ""},
    };
    auto s = makeSettings();
    s->LoadClientConfig();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous round saved, so that "cid", who is not remembered, cannot pass
        // or fail because of bob's password.
        s->ClearSavedPassword();
        s->SaveLoginSettings(c.login);
        EXPECT_EQ(valueOf(clientFile(), "LoginName"), c.login.LoginName);
        EXPECT_EQ(valueOf(clientFile(), "LeaveMessage"), c.leave);
        EXPECT_EQ(valueOf(clientFile(), "LoginState"), QString::number(c.login.LoginState));
        const QString stored = valueOf(clientFile(), "Password");
        EXPECT_EQ(s->HasSavedPassword(), c.saved);
        EXPECT_EQ(stored.isEmpty(), !c.saved);
        EXPECT_FALSE(stored.contains(c.login.Password)); // never in the clear
        // The stored text must open again to the original password. For cid the stored text is
        // empty, which counts as NoPassword and not as a failure to open.
        const SavedPasswordResult r = s->DecryptPassword(stored);
        EXPECT_EQ(r.status, c.saved ? SavedPasswordResult::Ok : SavedPasswordResult::NoPassword);
        EXPECT_EQ(r.password, c.saved ? c.login.Password : QString());
        // The login moves to the end of the remembered logins, with its saved password or none.
        ASSERT_FALSE(s->RememberedLogins().isEmpty());
        EXPECT_EQ(s->RememberedLogins().last().LoginName, c.login.LoginName);
        // The remembered list holds the same protected text as the Password element, not the
        // password itself.
        EXPECT_EQ(s->RememberedLogins().last().Password, stored);
        EXPECT_EQ(elementOf(clientFile(), "LoginedUsers").lastChildElement("User").text(), c.login.LoginName);
    }
    // ann logs in again: she moves behind the others.
    s->SaveLoginSettings({"ann", "pw-ann", 1, "", true});
    QStringList order;
    for (const TLoginUser &l : s->RememberedLogins())
        order << l.LoginName;
    // After the loop the order was ann, bob, cid. The repeated login moves ann's entry to the end
    // instead of adding a second one.
    EXPECT_EQ(order, (QStringList{"bob", "cid", "ann"}));

    // A restart sees the same list and the saved password of the last login.
    auto again = makeSettings();
    again->LoadClientConfig();
    EXPECT_EQ(again->RememberedLogins(), s->RememberedLogins());
    EXPECT_EQ(again->ReadSavedPassword().password, "pw-ann");

    // Reconnections and single sign-on logins change nothing.
    const QByteArray before = zamtest::readFile(clientFile());
    // Both requests ask for the password to be remembered and name a new login, so an ordinary
    // login would change the file. One flag in each is what must stop the save.
    LoginSaveRequest sso{"dan", "digest", 1, "", true};
    sso.PasswordIsDigest = true;
    s->SaveLoginSettings(sso);
    LoginSaveRequest reconnect{"dan", "pw", 1, "", true};
    reconnect.IsReconnect = true;
    s->SaveLoginSettings(reconnect);
    EXPECT_EQ(zamtest::readFile(clientFile()), before);
}

// An ordinary login by ann would move her behind bob. With AutoLoginAttempt set the list stays
// ann, bob, but the current saved password still changes from bob's "b" to ann's "a", although the
// request does not ask to remember it.
TEST_F(ClientSettingsTest, AutomaticLoginKeepsTheOrderOfRememberedLogins)
{
    auto s = makeSettings();
    s->LoadClientConfig();
    s->SaveLoginSettings({"ann", "a", 1, "", true});
    s->SaveLoginSettings({"bob", "b", 1, "", true});
    s->SetAutoLogin(true);
    LoginSaveRequest automatic{"ann", "a", 1, "", false};
    automatic.AutoLoginAttempt = true;
    s->SaveLoginSettings(automatic);
    auto users = elementOf(clientFile(), "LoginedUsers");
    EXPECT_EQ(users.firstChildElement("User").text(), "ann");
    EXPECT_EQ(users.lastChildElement("User").text(), "bob");
    EXPECT_EQ(s->ReadSavedPassword().password, "a");
}

TEST_F(ClientSettingsTest, RemovingRememberedLogins)
{
    struct Case
    {
        const char *name;
        bool all;
        QString remove;
        QStringList left;
        bool currentCleared;
    } cases[] = {
        {"the current login", false, " bob ", {"ann"}, true},
        {"another login", false, "ann", {"bob"}, false},
        {"letter case differs: the file entry stays", false, "ANN", {"ann", "bob"}, false},
        {"all", true, "", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without the writable copy the round starts from the seed again, with no remembered
        // logins from the round before.
        QFile::remove(clientFile());
        auto s = makeSettings();
        s->LoadClientConfig();
        s->SaveLoginSettings({"ann", "a", 1, "", true});
        s->SaveLoginSettings({"bob", "b", 2, "away", true});
        s->SetAutoLogin(true);
        s->RemoveLoginedUser(c.all, c.remove);

        QStringList names;
        const QDomElement users = elementOf(clientFile(), "LoginedUsers");
        for (QDomElement u = users.firstChildElement("User"); !u.isNull(); u = u.nextSiblingElement("User"))
            names << u.text();
        EXPECT_EQ(names, c.left);
        // The object forgets its saved password and turns automatic login off in each case, even
        // when no entry matched. The file's LoginName, Password, LeaveMessage and LoginState are
        // reset only when the current login is removed by name.
        EXPECT_FALSE(s->HasSavedPassword());
        EXPECT_FALSE(s->AutoLogin());
        EXPECT_EQ(valueOf(clientFile(), "AutoLogin"), "False");
        EXPECT_EQ(valueOf(clientFile(), "LoginName"), c.currentCleared ? "" : "bob");
        EXPECT_EQ(valueOf(clientFile(), "Password").isEmpty(), c.currentCleared);
        EXPECT_EQ(valueOf(clientFile(), "LeaveMessage"), c.currentCleared ? "" : "away");
        // 1 is the seed's login state, and 2 is the state bob logged in with.
        EXPECT_EQ(valueOf(clientFile(), "LoginState"), c.currentCleared ? "1" : "2");
    }
}

TEST_F(ClientSettingsTest, RunAtLogonEntryFollowsTheSetting)
{
    const QString entry = tmp.path() + "/autostart/Zamtrel.desktop";
    auto s = makeSettings();
    s->LoadClientConfig();
    EXPECT_FALSE(QFile::exists(entry));
    s->SetAutoStart(true);
    const QString text = QString::fromUtf8(zamtest::readFile(entry));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/zam tr/Zamtrel\" -OSBOOT\n")) << text.toStdString();
    s->SetAutoStart(false);
    EXPECT_FALSE(QFile::exists(entry));

    // Loading puts the entry in line with the file: a missing one is made, a stale one removed.
    writeClientConfig("<AutoStart Value=\"False\"/>", "<AutoStart Value=\"True\"/>");
    // A temporary object is enough, since loading alone brings the entry in line with the file.
    makeSettings()->LoadClientConfig();
    EXPECT_TRUE(QFile::exists(entry));
    // The replacement changes nothing on purpose: it writes the plain seed back, where AutoStart
    // is False, while the entry from the previous load still exists.
    writeClientConfig("<AutoStart Value=\"False\"/>", "<AutoStart Value=\"False\"/>");
    makeSettings()->LoadClientConfig();
    EXPECT_FALSE(QFile::exists(entry));
}

// Two layers of escaping apply. Inside the quotes a dollar sign, backtick, quote or backslash gets
// a backslash in front, and then each backslash is doubled for the desktop file's string value. So
// $ becomes two backslashes and $, and one backslash becomes four. A percent sign is doubled
// because it starts a field code; a space needs only the quotes.
TEST(AutostartEntry, ProgramPathsAreQuotedForTheExecLine)
{
    struct Case
    {
        QString program, exec;
    } cases[] = {
        {"/usr/bin/Zamtrel", "\"/usr/bin/Zamtrel\" -OSBOOT"},
        {"/opt/a b/Zamtrel", "\"/opt/a b/Zamtrel\" -OSBOOT"},
        {"/opt/$HOME`x`/Zam\"trel", "\"/opt/\\\\$HOME\\\\`x\\\\`/Zam\\\\\"trel\" -OSBOOT"},
        {"/opt/back\\slash/100%/Z", "\"/opt/back\\\\\\\\slash/100%%/Z\" -OSBOOT"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutostartEntry("Zamtrel", c.program, "/tmp/none").execLine(), c.exec) << c.program.toStdString();
}

TEST_F(ClientSettingsTest, ProxyPasswordKeepsTheSharedHexForm)
{
    auto s = makeSettings();
    s->LoadClientConfig();
    // The password mixes Chinese characters with ASCII, so the round trip also covers text outside
    // Latin-1.
    ProxySettings p{2, "proxy.example", 3128, "u", QString::fromUtf8("秘密pw"), "CORP"};
    s->SetProxy(p);
    const QDomElement e = elementOf(clientFile(), "ProxyServer");
    EXPECT_EQ(e.attribute("Type"), "2");
    EXPECT_EQ(e.attribute("Port"), "3128");
    EXPECT_EQ(e.attribute("Domain"), "CORP");
    // Files written with the default key stay readable by every program that shares them.
    EXPECT_EQ(e.attribute("Password"), zam::EncryptStrHex(p.Password, "Kelvorandimet"));
    auto again = makeSettings();
    again->LoadClientConfig();
    EXPECT_EQ(again->Proxy(), p);

    // A site may choose its own key in the server settings.
    QByteArray server = seed("ServerConfig.XML");
    // The key is added to the server file, yet it governs how the password in the client file is
    // written.
    server.replace("</ServerConfig>", "\t<ProxyPasswordKey Value=\"OtherKey\"/>\r\n</ServerConfig>");
    ASSERT_TRUE(zamtest::writeFile(serverFile(), server));
    auto third = makeSettings();
    third->LoadClientConfig();
    EXPECT_EQ(third->ProxyPasswordKey(), "OtherKey");
    ProxySettings q = p;
    q.Password = "new";
    third->SetProxy(q);
    EXPECT_EQ(valueOf(clientFile(), "ProxyServer", "Password"), zam::EncryptStrHex("new", "OtherKey"));
    auto fourth = makeSettings();
    fourth->LoadClientConfig();
    // A new object must pick up OtherKey from the server file before it decodes the proxy
    // password, or "new" would not come back.
    EXPECT_EQ(fourth->Proxy().Password, "new");
}

// A change rewrites the file in the seed's own form: only the changed values differ, byte for byte.
TEST_F(ClientSettingsTest, AChangeTouchesOnlyItsOwnBytes)
{
    auto s = makeSettings();
    s->LoadClientConfig();
    s->SetAutoLogin(true);
    // The expected text is the seed with one replacement, so a change in line endings,
    // indentation, attribute order or encoding fails the comparison as well.
    QByteArray expected = seed("ClientConfig.XML");
    expected.replace("<AutoLogin Value=\"False\"/>", "<AutoLogin Value=\"True\"/>");
    EXPECT_EQ(zamtest::readFile(clientFile()), expected);

    s->SetLoginServerPort(7001);
    QByteArray server = seed("ServerConfig.XML");
    server.replace("Port=\"6800\"", "Port=\"7001\"");
    EXPECT_EQ(zamtest::readFile(serverFile()), server);
}

namespace {
// Sets the modification time outright, so the test neither waits nor depends on the file system's
// clock resolution. The file has to be open for setFileTime(), and opening it for writing would
// create a missing one, so pass a path that exists.
void setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}
} // namespace

TEST_F(ClientSettingsTest, TheLoginServerTheInstallationGotAfterTheUsersCopyHolds)
{
    auto s = makeSettings();
    s->LoadClientConfig();
    s->SetLoginServerAddress("10.9.9.9");
    ASSERT_TRUE(QFile::exists(serverFile()));
    const QDateTime now = QDateTime::currentDateTime();
    // The user's copy is now an hour older than the installation's file, which gets the time now
    // below. The newer file decides, so both address and port come from the installation.
    setModified(serverFile(), now.addSecs(-3600));

    // The configuration wizard then chose another server for the installation.
    QByteArray text = seed("ServerConfig.XML");
    text.replace("<LoginServer Address=\"127.0.0.1\" Port=\"6800\"/>",
                 "<LoginServer Address=\"172.16.5.5\" Port=\"6900\"/>");
    ASSERT_TRUE(zamtest::writeFile(assets + "/XML/ServerConfig.XML", text));
    setModified(assets + "/XML/ServerConfig.XML", now);
    auto after = makeSettings();
    after->LoadClientConfig();
    EXPECT_EQ(after->LoginServerAddress(), "172.16.5.5");
    EXPECT_EQ(after->LoginServerPort(), 6900);

    // A choice the user makes later is the user's again.
    after->SetLoginServerAddress("10.8.8.8");
    // Sixty seconds past the installation's file time makes the user's copy clearly the newer one,
    // although both were written within moments of each other.
    setModified(serverFile(), now.addSecs(60));
    auto again = makeSettings();
    again->LoadClientConfig();
    EXPECT_EQ(again->LoginServerAddress(), "10.8.8.8");
}
