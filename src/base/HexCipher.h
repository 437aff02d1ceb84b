#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// A DES (ECB) text cipher with a hexadecimal form; it protects the proxy password, cached user information and
// history bodies in files, so its padding and text forms must stay exactly as they are.
namespace zam {

// Encrypts text with the first 8 bytes of key (a shorter key is filled with zero bytes; parity bits are ignored).
// The text is filled with zero bytes to a multiple of 8; an empty text gives an empty result. A text whose last byte
// is zero raises zam::Exception("Error: the last char is NULL char."), since decryption could not tell it from the
// fill.
QByteArray EncryptStr(const QByteArray &text, const QByteArray &key);

// Decrypts the whole 8-byte blocks of cipher (a trailing partial block is ignored) and removes zero bytes at the end.
QByteArray DecryptStr(const QByteArray &cipher, const QByteArray &key);

// The cipher text as two uppercase hexadecimal digits per byte. Text and key are taken as GBK bytes.
QString EncryptStrHex(const QString &text, const QString &key);
QString EncryptBytesHex(const QByteArray &text, const QByteArray &key);

// Reads the hexadecimal text in pairs (an odd last character is ignored; either letter case), then decrypts.
// A character outside 0-9, A-F, a-f raises zam::Exception("Error: not a Hex String").
QString DecryptStrHex(const QString &hexText, const QString &key);
QByteArray DecryptHexToBytes(const QString &hexText, const QByteArray &key);

// One key's schedule, made once for the many texts of a store (making it costs more than deciphering a short text).
// Same rules as the functions above.
class HexCipherKey
{
public:
    explicit HexCipherKey(const QByteArray &key = {});
    ~HexCipherKey();
    HexCipherKey(const HexCipherKey &) = delete;
    HexCipherKey &operator=(const HexCipherKey &) = delete;

    QString EncryptHex(const QByteArray &text) const;
    // Deciphers hexadecimal text read straight from storage into out (its buffer is reused); false when it is not
    // hexadecimal. Threads may decipher with one key at once.
    bool DecryptHex(const char *hex, qsizetype size, QByteArray &out) const;

private:
    struct Schedule;
    std::unique_ptr<Schedule> m_schedule;
};

// Value of a hexadecimal text; an empty text gives 0; any other character raises "Error: not a Hex String".
int HexToInt(const QString &s);

} // namespace zam
