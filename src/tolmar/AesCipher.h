#pragma once

#include <QByteArray>
#include <QString>

#include <nettle/aes.h>

// The wizard's string cipher: AES-128 (Nettle) in ECB mode over texts in GBK, written as upper-case hexadecimal.
// Texts are padded with zero bytes to whole blocks (a NUL ends the text again when deciphered); files carry a count
// byte in a last block, so that their exact length comes back. This is the format of the wizard's stored names and
// server-entries files, and its key is built into the program: it hides those texts from plain view and is
// obfuscation only, not protection against anyone who has the program.
namespace zam::tolmar {

class AesCipher
{
public:
    // The key text as GBK bytes, cut or zero-filled to 32 bytes; only the first 16 form the AES key.
    void setKey(const QString &vData);
    // The 16 key bytes themselves (test vectors).
    void setKeyBytes(const QByteArray &key);

    // Empty text gives empty text.
    QString EncryptText(const QString &sTxt) const;
    // Pairs of hexadecimal digits (any case, anything else skipped); the text ends at its first NUL.
    QString DecryptText(const QString &sTxt) const;

    // Enciphers PlainFile into CipherFile (in place when empty), with the count byte. False for a missing or empty
    // input or when writing fails.
    bool EncryptFile(const QString &PlainFile, const QString &CipherFile = {}) const;
    // Deciphers the file named by PlainFile into CipherFile (in place when empty). False when its length is not a
    // positive multiple of 16 or its count byte is above 15; the target is then untouched.
    bool DecryptFile(const QString &PlainFile, const QString &CipherFile = {}) const;

    // Whole byte arrays: without the count byte padded with zeros to whole blocks; with it, one more block when the
    // length is already whole, its last byte holding length mod 16.
    QByteArray EncryptBytes(const QByteArray &data, bool countByte) const;
    QByteArray DecryptBytes(const QByteArray &data, bool countByte) const;

    static QString BytesToHex(const QByteArray &bytes);
    static QByteArray HexToBytes(const QString &text);

private:
    aes128_ctx m_encrypt{};
    aes128_ctx m_decrypt{};
    bool m_keyed = false;
};

} // namespace zam::tolmar
