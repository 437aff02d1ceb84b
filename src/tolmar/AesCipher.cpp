/*
 * Enciphers and deciphers byte arrays, hex text and files with AES in blocks of 16 bytes. A key
 * has to be set first; it fills both key schedules, which the other methods only read. Text is
 * converted to GBK, filled up with zeros and written as hex, while files end in a count byte that
 * tells how much of the last block is data. Blocks do not depend on each other, so a file can be
 * handled piece by piece with the same result as in one go.
 */
#include "tolmar/AesCipher.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

#include "base/Gbk.h"
#include "toolkit/ToolPaths.h"

namespace zam::tolmar {

namespace {
// Files are enciphered in pieces of this many bytes (a whole number of blocks).
constexpr qint64 kPiece = 560000;

// Reverses the name and puts "~" before it, in the source's own folder: a name part "abc" gives
// "~cba".
QString tempNameFor(const QString &plainFile)
{
    QString name = tools::GetFileNamePart(plainFile);
    std::reverse(name.begin(), name.end());
    return tools::GetFolderPart(QFileInfo(plainFile).absoluteFilePath()) + u'~' + name;
}

// Runs body from the source file into a temporary file beside it; when body succeeds the temporary file replaces
// the target (CipherFile, or the source itself when that is empty), else it is dropped and the target stays.
bool transformFile(const QString &source, const QString &target, const std::function<bool(QFile &, QFile &)> &body)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QString temp = tempNameFor(source);
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = body(in, out);
    // Closed before the replacement below, as the target may be this very file.
    in.close();
    // flush stands first so that it runs in any case; data still in the buffer may fail to reach
    // the disk only here.
    ok = out.flush() && ok;
    out.close();
    const QString dest = target.isEmpty() ? source : target;
    if (ok) {
        // Adds write permission for the owner, so that a read-only target can be replaced.
        QFile::setPermissions(dest, QFile::permissions(dest) | QFile::WriteOwner);
        // QFile::rename does not overwrite an existing file.
        tools::ForceDeleteFile(dest);
        if (QFile::rename(temp, dest))
            return true;
    }
    tools::ForceDeleteFile(temp);
    return false;
}
} // namespace

void AesCipher::setKey(const QString &vData)
{
    setKeyBytes(gbkEncode(vData));
}

void AesCipher::setKeyBytes(const QByteArray &bytes)
{
    // Longer keys are cut to 32 bytes, shorter ones filled with zeros, so the key setup gets a
    // buffer of fixed length.
    QByteArray key = bytes.left(32);
    key.append(QByteArray(32 - key.size(), '\0'));
    const auto *k = reinterpret_cast<const uint8_t *>(key.constData());
    aes128_set_encrypt_key(&m_encrypt, k);
    aes128_set_decrypt_key(&m_decrypt, k);
    // The text and file methods give an empty result or false until this is set.
    m_keyed = true;
}

QByteArray AesCipher::EncryptBytes(const QByteArray &data, bool countByte) const
{
    const qsizetype n = data.size();
    // With the count byte there is always room for it: 20 bytes grow to 32 and 32 grow to 48.
    // Without it 20 still become 32, but 32 stay 32.
    const qsizetype size = countByte ? (n / 16 + 1) * 16 : (n + 15) / 16 * 16;
    QByteArray out = data;
    out.append(QByteArray(size - n, '\0'));
    // The number of data bytes in the last block: 4 for 20 bytes, 0 for 32, where the last block
    // is all filler.
    if (countByte)
        out[size - 1] = char(n % 16);
    auto *p = reinterpret_cast<uint8_t *>(out.data());
    aes128_encrypt(&m_encrypt, size_t(size), p, p);
    return out;
}

QByteArray AesCipher::DecryptBytes(const QByteArray &data, bool countByte) const
{
    // Only whole blocks are deciphered.
    const qsizetype whole = data.size() / 16 * 16;
    QByteArray out(data.size(), '\0');
    aes128_decrypt(&m_decrypt, size_t(whole), reinterpret_cast<uint8_t *>(out.data()),
                   reinterpret_cast<const uint8_t *>(data.constData()));
    if (countByte && !out.isEmpty()) {
        const int c = static_cast<unsigned char>(out.at(out.size() - 1));
        // Undoes the padding: 32 bytes with a count of 4 are cut to 32 - 16 + 4 = 20. A value of
        // 16 or more cannot be a count, and the data then keeps its full length.
        if (c < 16)
            out.truncate(out.size() - 16 + c);
    }
    return out;
}

QString AesCipher::BytesToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray AesCipher::HexToBytes(const QString &text)
{
    QByteArray out;
    // Holds the first digit of a pair, -1 when none is waiting. Other characters are skipped even
    // inside a pair, and an unpaired last digit is dropped: "4A 4b5" gives the bytes 4A and 4B.
    int high = -1;
    for (QChar c : text) {
        int v;
        if (c >= u'0' && c <= u'9')
            v = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            v = c.unicode() - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            v = c.unicode() - u'a' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.append(char(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

QString AesCipher::EncryptText(const QString &sTxt) const
{
    if (sTxt.isEmpty() || !m_keyed)
        return {};
    // No count byte here; DecryptText finds the end of the text by the zero filler.
    return BytesToHex(EncryptBytes(gbkEncode(sTxt), false));
}

QString AesCipher::DecryptText(const QString &sTxt) const
{
    const QByteArray bytes = HexToBytes(sTxt);
    if (bytes.isEmpty() || !m_keyed)
        return {};
    QByteArray plain = DecryptBytes(bytes, false);
    // Cuts at the first zero byte, so a text that itself contains one comes back only up to there.
    const qsizetype nul = plain.indexOf('\0');
    if (nul >= 0)
        plain.truncate(nul);
    return gbkDecode(plain);
}

bool AesCipher::EncryptFile(const QString &PlainFile, const QString &CipherFile) const
{
    // Refuses a missing key and an empty source before a temporary file is made.
    if (!m_keyed || tools::GetFileLength(PlainFile) <= 0)
        return false;
    return transformFile(PlainFile, CipherFile, [this](QFile &in, QFile &out) {
        for (;;) {
            const QByteArray piece = in.read(kPiece);
            // The last piece (shorter than a whole piece, or empty after an exact multiple) carries the count byte.
            if (piece.size() < kPiece || in.atEnd())
                return out.write(EncryptBytes(piece, true)) >= 0;
            if (out.write(EncryptBytes(piece, false)) < 0)
                return false;
        }
    });
}

// PlainFile is the file read and CipherFile the one written, as in EncryptFile, so here PlainFile
// holds the enciphered data.
bool AesCipher::DecryptFile(const QString &PlainFile, const QString &CipherFile) const
{
    const qint64 n = tools::GetFileLength(PlainFile);
    // EncryptFile writes whole blocks only, so any other length cannot come from it.
    if (!m_keyed || n <= 0 || n % 16 != 0)
        return false;
    return transformFile(PlainFile, CipherFile, [this](QFile &in, QFile &out) {
        while (!in.atEnd()) {
            const QByteArray piece = in.read(kPiece);
            QByteArray plain = DecryptBytes(piece, false);
            if (in.atEnd()) {
                const int c = static_cast<unsigned char>(plain.at(plain.size() - 1));
                // Not a possible count, as with a wrong key or other data; transformFile then
                // drops the temporary file and leaves the target alone.
                if (c > 15)
                    return false;
                // A plain file of 560000 bytes was enciphered to 560016; its last piece is then 16
                // bytes with count 0 and shrinks to nothing.
                plain.truncate(plain.size() - 16 + c);
            }
            if (out.write(plain) < 0)
                return false;
        }
        return true;
    });
}

} // namespace zam::tolmar
