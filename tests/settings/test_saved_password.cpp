#include "SettingsFixture.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace zam::settings;

class SavedPasswordTest : public SettingsFixture
{
};

TEST_F(SavedPasswordTest, KeyFileRoundTrip)
{
    const QString key = config + "/SavedPassword.key";
    FilePasswordStore s(key);
    const QString secret = QString::fromUtf8("密码 p@ss");
    const auto a = s.protect("ann", secret);
    const auto b = s.protect("ann", secret);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b); // a fresh nonce each time
    EXPECT_TRUE(a->startsWith("gcm1:"));
    EXPECT_EQ(s.reveal(*a).status, SavedPasswordResult::Ok);
    EXPECT_EQ(s.reveal(*a).password, secret);
    EXPECT_EQ(s.reveal(QString()).status, SavedPasswordResult::NoPassword);
    EXPECT_EQ(QFileInfo(key).size(), 32);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An empty password is a password too.
    const auto empty = s.protect("ann", "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(s.reveal(*empty).status, SavedPasswordResult::Ok);
}

TEST_F(SavedPasswordTest, TextsThatDoNotOpenAreUnreadableNotEmpty)
{
    const QString key = config + "/SavedPassword.key";
    FilePasswordStore s(key);
    const QString text = *s.protect("ann", "secret");
    QByteArray raw = QByteArray::fromBase64(text.mid(5).toLatin1());
    raw[14] = char(raw[14] ^ 0x01); // one bit of the cipher text
    const QString tampered = "gcm1:" + QString::fromLatin1(raw.toBase64());
    const QString cases[] = {
        tampered,
        "gcm1:c2hvcnQ=", // too short for nonce and tag
        "gcm1:***",      // not base64
        "3F2A9C0011",    // a text of another program's cipher
        "kr1:ann",       // a keyring entry, for a store without keyring
    };
    for (const QString &c : cases) {
        const SavedPasswordResult r = s.reveal(c);
        EXPECT_EQ(r.status, SavedPasswordResult::Unreadable) << c.toStdString();
        EXPECT_TRUE(r.password.isEmpty());
        EXPECT_FALSE(r.error.isEmpty());
    }
    // Another machine's (or a replaced) key file.
    QFile::remove(key);
    FilePasswordStore other(key);
    ASSERT_TRUE(other.protect("x", "y"));
    EXPECT_EQ(s.reveal(text).status, SavedPasswordResult::Unreadable);
}

TEST_F(SavedPasswordTest, DamagedAndUnreadableKeyFiles)
{
    const QString key = config + "/SavedPassword.key";
    FilePasswordStore s(key);
    const QString text = *s.protect("ann", "secret");

    // A key of the wrong size opens nothing; saving again makes a new key that works.
    ASSERT_TRUE(zamtest::writeFile(key, "short"));
    EXPECT_EQ(s.reveal(text).status, SavedPasswordResult::Unreadable);
    const auto fresh = s.protect("ann", "again");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(s.reveal(*fresh).password, "again");

    // A key path that cannot be read at all: nothing is saved rather than something that will not open.
    QFile::remove(key);
    ASSERT_TRUE(QDir().mkpath(key));
    EXPECT_EQ(s.reveal(*fresh).status, SavedPasswordResult::Unreadable);
    EXPECT_FALSE(s.protect("ann", "x").has_value());
    EXPECT_FALSE(s.lastError().isEmpty());
}

// The settings keep working when the password cannot be kept or read, and say which case they are in.
TEST_F(SavedPasswordTest, SettingsReportAnUnreadablePasswordDistinctly)
{
    auto s = makeSettings();
    s->LoadClientConfig();
    EXPECT_EQ(s->ReadSavedPassword().status, SavedPasswordResult::NoPassword);
    s->SaveLoginSettings({"ann", "secret", 1, "", true});
    s->SetAutoLogin(true);
    ASSERT_EQ(s->ReadSavedPassword().password, "secret");

    // The key goes missing (a new user profile, a restored backup): the next start still loads its settings.
    QFile::remove(config + "/SavedPassword.key");
    auto again = makeSettings();
    again->LoadClientConfig();
    EXPECT_TRUE(again->HasSavedPassword());
    EXPECT_TRUE(again->AutoLogin());
    const SavedPasswordResult r = again->ReadSavedPassword();
    EXPECT_EQ(r.status, SavedPasswordResult::Unreadable);
    EXPECT_TRUE(r.password.isEmpty());

    // When the password cannot be kept, the file holds none and automatic login is off.
    ASSERT_TRUE(QDir().mkpath(config + "/SavedPassword.key"));
    again->SaveLoginSettings({"ann", "secret", 1, "", true});
    EXPECT_FALSE(again->HasSavedPassword());
    EXPECT_FALSE(again->AutoLogin());
    auto third = makeSettings();
    third->LoadClientConfig();
    EXPECT_EQ(third->ReadSavedPassword().status, SavedPasswordResult::NoPassword);
    EXPECT_FALSE(third->AutoLogin());
}

// Without a keyring (no secret service on the session bus), the desktop store falls back to the key file.
TEST_F(SavedPasswordTest, DesktopStoreFallsBackToTheKeyFile)
{
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(tmp.path()) + "/no-bus");
    auto file = std::make_shared<FilePasswordStore>(config + "/SavedPassword.key");
    DesktopPasswordStore s(std::make_shared<KeyringPasswordStore>("ZamtrelTest", 2000), file);
    const auto text = s.protect("ann", "secret");
    ASSERT_TRUE(text);
    EXPECT_TRUE(FilePasswordStore::isFileText(*text));
    EXPECT_EQ(s.reveal(*text).password, "secret");
    EXPECT_EQ(s.reveal("kr1:ann").status, SavedPasswordResult::Unreadable);
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
}
