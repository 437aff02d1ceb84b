/*
 * Turns a login password into a printable text for the settings file and back, either by
 * AES-256-GCM under a key file or by leaving the password in the desktop keyring. A prefix on the
 * text tells its form, so reading follows the text and not the store that would be written to now.
 * The combined store tries the keyring first and stays with the key file after the first failure.
 * The process-wide store is built on first request, under a mutex, unless another was set before.
 */
#include "client/settings/SavedPasswordStore.h"

#include "base/Logging.h"
#include "base/Paths.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QTimer>

#include <nettle/gcm.h>
#include <nettle/memops.h>

#include <qt6keychain/keychain.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zam::settings {

namespace {

// The 32-byte key is what AES-256 needs. Nonce (12) and tag (16) add 28 bytes: a 5-byte password
// gives 33 bytes, 44 base64 characters.
constexpr int kKeySize = 32;
constexpr int kNonceSize = GCM_IV_SIZE;
constexpr int kTagSize = GCM_DIGEST_SIZE;
// Both prefixes are in files already saved; changing one would make those texts unreadable.
const QString kFilePrefix = QStringLiteral("gcm1:");
const QString kKeyringPrefix = QStringLiteral("kr1:");

// n must be a multiple of 4, as the buffer starts uninitialised and is filled in 32-bit words: 8
// words for the key, 3 for the nonce.
QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(b.data()), n / 4);
    return b;
}

const uint8_t *u8(const QByteArray &b)
{
    return reinterpret_cast<const uint8_t *>(b.constData());
}

uint8_t *u8(QByteArray &b)
{
    return reinterpret_cast<uint8_t *>(b.data());
}

// Runs a keyring job to its end or to the time-out; false on time-out.
bool runJob(QKeychain::Job *job, int timeoutMs)
{
    // This nested loop lets other events of the thread run, so callers may be entered again while
    // they wait.
    QEventLoop loop;
    bool done = false;
    // With the loop as context the connection ends with it, so a job finishing after the time-out
    // cannot touch the dead locals.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(); its quit() came before the loop ran and would be lost,
    // leaving exec() to wait for the timer.
    if (!done)
        loop.exec();
    return done;
}

} // namespace

// --- key file ------------------------------------------------------------------------------------------------------

FilePasswordStore::FilePasswordStore(QString keyFile)
    : m_keyFile(keyFile.isEmpty() ? defaultKeyFile() : std::move(keyFile))
{
}

QString FilePasswordStore::defaultKeyFile()
{
    return QDir(zam::paths::configRoot()).filePath(QStringLiteral("SavedPassword.key"));
}

bool FilePasswordStore::isFileText(const QString &stored)
{
    return stored.startsWith(kFilePrefix);
}

FilePasswordStore::KeyState FilePasswordStore::readKey(QByteArray &key) const
{
    // A dangling link does not "exist" but is a link; it ends as Unreadable, so protect() makes no
    // key in its place.
    const QFileInfo info(m_keyFile);
    if (!info.exists() && !info.isSymLink())
        return KeyState::Missing;
    QFile f(m_keyFile);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        return KeyState::Unreadable;
    // One byte more than the key is read so that a longer file shows: 33 bytes are as Invalid as
    // 31.
    key = f.read(kKeySize + 1);
    return key.size() == kKeySize ? KeyState::Ok : KeyState::Invalid;
}

bool FilePasswordStore::createKey(QByteArray &key, bool replace)
{
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    key = randomBytes(kKeySize);
    // Written beside the target with owner-only rights from the start, then moved into place.
    const QByteArray tmp =
        QFile::encodeName(m_keyFile + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate()));
    // O_EXCL refuses an existing name, so the key never goes into a file somebody else opened with
    // other rights.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_lastError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The bytes are forced to disk before the file gets its final name, so a crash does not leave
    // that name on an empty key.
    const bool written = ::write(fd, key.constData(), kKeySize) == kKeySize && ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray target = QFile::encodeName(m_keyFile);
    bool placed = false;
    if (written) {
        // Without replace another process may have made the key meanwhile: link() refuses to overwrite it.
        placed = replace ? ::rename(tmp.constData(), target.constData()) == 0
                         : ::link(tmp.constData(), target.constData()) == 0;
    }
    // Kept before unlink(), which may change errno; the EEXIST test below depends on it.
    const int err = errno;
    ::unlink(tmp.constData());
    if (!placed) {
        m_lastError = QString::fromLocal8Bit(std::strerror(err));
        // Another process won the race: its key replaces ours in the caller's buffer, so both
        // encrypt under the key that is on disk.
        if (!replace && err == EEXIST)
            return readKey(key) == KeyState::Ok;
        return false;
    }
    return true;
}

// Encrypts under the key file's key, making the key when it is missing or has the wrong size. An
// unreadable file is left alone, since it may still hold the key that opens the earlier texts.
std::optional<QString> FilePasswordStore::protect(const QString &loginName, const QString &password)
{
    Q_UNUSED(loginName);
    QByteArray key;
    switch (readKey(key)) {
    case KeyState::Ok:
        break;
    case KeyState::Missing:
        if (!createKey(key, false))
            return std::nullopt;
        break;
    case KeyState::Invalid:
        // A damaged key opens none of the old texts anyway; a fresh one lets the password be saved again.
        qCWarning(lcClient) << "saved-password key file damaged, making a new one:" << m_keyFile;
        if (!createKey(key, true))
            return std::nullopt;
        break;
    case KeyState::Unreadable:
        m_lastError = QStringLiteral("cannot read the key file %1").arg(m_keyFile);
        return std::nullopt;
    }
    const QByteArray plain = password.toUtf8();
    // GCM breaks down when a nonce repeats under one key, so each call draws a new one; the same
    // password saved twice gives two different texts.
    const QByteArray nonce = randomBytes(kNonceSize);
    QByteArray out(kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    memcpy(out.data(), nonce.constData(), kNonceSize);
    gcm_aes256_ctx ctx;
    gcm_aes256_set_key(&ctx, u8(key));
    gcm_aes256_set_iv(&ctx, kNonceSize, u8(nonce));
    gcm_aes256_encrypt(&ctx, plain.size(), u8(out) + kNonceSize, u8(plain));
    // The tag covers the whole cipher text, so it is taken after encryption and fills the last 16
    // bytes.
    gcm_aes256_digest(&ctx, kTagSize, u8(out) + kNonceSize + plain.size());
    return kFilePrefix + QString::fromLatin1(out.toBase64());
}

SavedPasswordResult FilePasswordStore::reveal(const QString &stored)
{
    SavedPasswordResult r;
    if (stored.isEmpty())
        return r;
    // From here each early return reports Unreadable; Ok is set after the tag has matched.
    r.status = SavedPasswordResult::Unreadable;
    if (!isFileText(stored)) {
        r.error = QStringLiteral("unknown saved-password form");
        return r;
    }
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kFilePrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Exactly 28 bytes is valid: nonce and tag around an empty password.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize) {
        r.error = QStringLiteral("damaged saved-password text");
        return r;
    }
    QByteArray key;
    // Reading does not create a key, as a new one could not open this text.
    if (readKey(key) != KeyState::Ok) {
        r.error = QStringLiteral("cannot read the key file %1").arg(m_keyFile);
        return r;
    }
    const QByteArray &in = decoded.decoded;
    const qsizetype n = in.size() - kNonceSize - kTagSize;
    QByteArray plain(n, Qt::Uninitialized);
    uint8_t tag[kTagSize];
    gcm_aes256_ctx ctx;
    gcm_aes256_set_key(&ctx, u8(key));
    gcm_aes256_set_iv(&ctx, kNonceSize, u8(in));
    gcm_aes256_decrypt(&ctx, n, u8(plain), u8(in) + kNonceSize);
    gcm_aes256_digest(&ctx, kTagSize, tag);
    // The text is decrypted before it is checked, so it must not leave here until the tag matches.
    // The comparison takes the same time wherever the bytes differ.
    if (!memeql_sec(tag, u8(in) + kNonceSize + n, kTagSize)) {
        r.error = QStringLiteral("the saved password does not open with this key");
        return r;
    }
    r.status = SavedPasswordResult::Ok;
    r.password = QString::fromUtf8(plain);
    return r;
}

// --- keyring -------------------------------------------------------------------------------------------------------

KeyringPasswordStore::KeyringPasswordStore(QString service, int timeoutMs)
    : m_service(std::move(service))
    , m_timeoutMs(timeoutMs)
{
}

bool KeyringPasswordStore::isKeyringText(const QString &stored)
{
    return stored.startsWith(kKeyringPrefix);
}

std::optional<QString> KeyringPasswordStore::protect(const QString &loginName, const QString &password)
{
    // QtKeychain jobs delete themselves after finishing, but by a deferred delete, so the error
    // can still be read below.
    auto *job = new QKeychain::WritePasswordJob(m_service);
    // Lower case makes "Anna" and "anna" share one entry. The returned text is "kr1:anna", from
    // which reveal() and forget() rebuild "saved-password/anna".
    job->setKey(QStringLiteral("saved-password/") + loginName.toLower());
    job->setTextData(password);
    if (!runJob(job, m_timeoutMs)) {
        m_lastError = QStringLiteral("the keyring does not answer");
        return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        m_lastError = job->errorString();
        return std::nullopt;
    }
    return kKeyringPrefix + loginName.toLower();
}

SavedPasswordResult KeyringPasswordStore::reveal(const QString &stored)
{
    SavedPasswordResult r;
    if (stored.isEmpty())
        return r;
    r.status = SavedPasswordResult::Unreadable;
    if (!isKeyringText(stored)) {
        r.error = QStringLiteral("unknown saved-password form");
        return r;
    }
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(QStringLiteral("saved-password/") + stored.mid(kKeyringPrefix.size()));
    if (!runJob(job, m_timeoutMs)) {
        r.error = QStringLiteral("the keyring does not answer");
        return r;
    }
    // An entry deleted from the keyring also arrives as an error, so it gives Unreadable and not
    // NoPassword.
    if (job->error() != QKeychain::NoError) {
        r.error = job->errorString();
        return r;
    }
    r.status = SavedPasswordResult::Ok;
    r.password = job->textData();
    return r;
}

// Texts of another form are ignored, so callers need not check. A failed or late deletion goes
// unreported.
void KeyringPasswordStore::forget(const QString &stored)
{
    if (!isKeyringText(stored))
        return;
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(QStringLiteral("saved-password/") + stored.mid(kKeyringPrefix.size()));
    runJob(job, m_timeoutMs);
}

// --- keyring first -------------------------------------------------------------------------------------------------

DesktopPasswordStore::DesktopPasswordStore(std::shared_ptr<KeyringPasswordStore> keyring,
                                           std::shared_ptr<FilePasswordStore> file)
    : m_keyring(std::move(keyring))
    , m_file(std::move(file))
{
}

std::optional<QString> DesktopPasswordStore::protect(const QString &loginName, const QString &password)
{
    if (m_keyring && !m_keyringFailed) {
        if (auto text = m_keyring->protect(loginName, password))
            return text;
        // No secret service on this desktop (the usual case without a session keyring): stop asking it.
        qCInfo(lcClient) << "keyring not available, keeping the saved password in the key file:"
                         << m_keyring->lastError();
        // Holds for the life of this object; otherwise each save could wait for the keyring's
        // time-out again.
        m_keyringFailed = true;
    }
    auto text = m_file->protect(loginName, password);
    m_lastError = m_file->lastError();
    return text;
}

// The failure flag is not asked here: a keyring text can be opened by the keyring alone. Without a
// keyring object the file store answers such a text with Unreadable.
SavedPasswordResult DesktopPasswordStore::reveal(const QString &stored)
{
    if (m_keyring && KeyringPasswordStore::isKeyringText(stored))
        return m_keyring->reveal(stored);
    return m_file->reveal(stored);
}

void DesktopPasswordStore::forget(const QString &stored)
{
    if (m_keyring)
        m_keyring->forget(stored);
}

namespace {
// Guards the pointer, not the calls made on the store.
QMutex g_storeMutex;
std::shared_ptr<SavedPasswordStore> g_store;
} // namespace

std::shared_ptr<SavedPasswordStore> savedPasswordStore()
{
    QMutexLocker lock(&g_storeMutex);
    if (!g_store) {
        g_store = std::make_shared<DesktopPasswordStore>(std::make_shared<KeyringPasswordStore>(),
                                                         std::make_shared<FilePasswordStore>());
    }
    return g_store;
}

// Holders of the earlier store keep it alive through their own pointer. After a null, the next
// savedPasswordStore() builds the default again.
void setSavedPasswordStore(std::shared_ptr<SavedPasswordStore> store)
{
    QMutexLocker lock(&g_storeMutex);
    g_store = std::move(store);
}

} // namespace zam::settings
