/*
 * Pins the AES cipher from single blocks up to texts and files, then the file names stored in the
 * program, which are deciphered with it. The cases share no state: a cipher gets its key first and
 * then encrypts and decrypts. Byte calls show the bare transform, text calls add hex digits and
 * filling to whole blocks, and file calls add a last block that carries a count.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/TestUtil.h"
#include "tolmar/AesCipher.h"
#include "tolmar/WizardNames.h"

using zam::tolmar::AesCipher;

TEST(TolmarCipher, Fips197Vectors)
{
    struct Vector
    {
        const char *key, *plain, *cipher;
    } vectors[] = {
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    };
    for (const Vector &v : vectors) {
        AesCipher c;
        c.setKeyBytes(QByteArray::fromHex(v.key));
        // With false, one block in gives one block out, so the comparison covers the whole 16-byte
        // result and would show an added padding block.
        const QByteArray enc = c.EncryptBytes(QByteArray::fromHex(v.plain), false);
        EXPECT_EQ(enc.toHex(), QByteArray(v.cipher));
        EXPECT_EQ(c.DecryptBytes(enc, false).toHex(), QByteArray(v.plain));
    }
}

TEST(TolmarCipher, TextsPadToWholeBlocksAndComeBack)
{
    AesCipher c;
    c.setKey(QStringLiteral("Hv#Tolm@r9"));
    const QString t16(16, u'a'), t17(17, u'a');
    // Sixteen characters fill one block, giving 32 hex digits with no extra block; the seventeenth
    // opens a second block, giving 64.
    EXPECT_EQ(c.EncryptText(t16).size(), 32);
    EXPECT_EQ(c.EncryptText(t17).size(), 64);
    EXPECT_EQ(c.DecryptText(c.EncryptText(t17)), t17);
    const QString han = QStringLiteral("企业版 Zamtrel");
    EXPECT_EQ(c.DecryptText(c.EncryptText(han)), han);
    EXPECT_TRUE(c.EncryptText(QString()).isEmpty());
    // Text without hex digits gives an empty result.
    EXPECT_TRUE(c.DecryptText(QStringLiteral("zz")).isEmpty());
    // A NUL ends the text.
    EXPECT_EQ(c.DecryptText(c.EncryptText(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"))),
              QStringLiteral("ab"));
    // Lower case, blanks and line breaks between the digits do not matter; an odd digit at the end is ignored.
    const QString hex = c.EncryptText(QStringLiteral("server"));
    QString spaced;
    // i steps over two digits at a time, so i % 8 == 6 holds at 6, 14, 22 and 30: a line break
    // follows each fourth byte.
    for (int i = 0; i < hex.size(); i += 2)
        spaced += hex.mid(i, 2).toLower() + (i % 8 == 6 ? QStringLiteral("\r\n") : QStringLiteral(" "));
    EXPECT_EQ(c.DecryptText(spaced + u'F'), QStringLiteral("server"));
}

TEST(TolmarCipher, KeyTextsAgreeingInSixteenBytesAreOneKey)
{
    AesCipher a, b, shortKey, zeroFilled;
    a.setKey(QStringLiteral("0123456789abcdefXYZ"));
    b.setKey(QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(a.EncryptText(QStringLiteral("x")), b.EncryptText(QStringLiteral("x")));
    shortKey.setKey(QStringLiteral("abc"));
    // Three characters and 13 zero bytes make the 16 that a short key text is filled to.
    zeroFilled.setKeyBytes(QByteArray("abc") + QByteArray(13, '\0'));
    EXPECT_EQ(shortKey.EncryptText(QStringLiteral("x")), zeroFilled.EncryptText(QStringLiteral("x")));
}

TEST(TolmarCipher, FilesCarryACountByte)
{
    QTemporaryDir dir;
    AesCipher c;
    c.setKey(QStringLiteral("k"));
    const QString plain = dir.path() + QStringLiteral("/plain.bin");
    const QString enc = dir.path() + QStringLiteral("/enc.bin");
    const QByteArray data(32, 'z');
    zamtest::writeFile(plain, data);
    ASSERT_TRUE(c.EncryptFile(plain, enc));
    const QByteArray cipher = zamtest::readFile(enc);
    // 32 bytes already fill two blocks, yet a third is added for the count, here 0. Without it the
    // end of the data could not be told.
    ASSERT_EQ(cipher.size(), 48);
    EXPECT_EQ(c.DecryptBytes(cipher, false).right(16), QByteArray(16, '\0'));
    ASSERT_TRUE(c.DecryptFile(enc));
    EXPECT_EQ(zamtest::readFile(enc), data);

    // In place, an odd length, and the refusals.
    zamtest::writeFile(plain, "seventeen bytes!!");
    ASSERT_TRUE(c.EncryptFile(plain));
    // 17 bytes leave one over for the second block, which also has room for the count: 32 in all.
    EXPECT_EQ(zamtest::readFile(plain).size(), 32);
    ASSERT_TRUE(c.DecryptFile(plain));
    EXPECT_EQ(zamtest::readFile(plain), QByteArray("seventeen bytes!!"));
    zamtest::writeFile(plain, QByteArray());
    EXPECT_FALSE(c.EncryptFile(plain));
    zamtest::writeFile(enc, QByteArray(15, 'x'));
    EXPECT_FALSE(c.DecryptFile(enc));
    EXPECT_EQ(zamtest::readFile(enc), QByteArray(15, 'x'));
    // A last block whose count byte is above 15 leaves the target as it was.
    zamtest::writeFile(enc, c.EncryptBytes(QByteArray(15, 'a') + char(200), false));
    // The target was emptied above, so reading it back empty shows that a refused count, 200 here,
    // wrote nothing.
    EXPECT_FALSE(c.DecryptFile(enc, plain));
    EXPECT_EQ(zamtest::readFile(plain), QByteArray());
}

TEST(TolmarCipher, StoredNamesDecipherWithTheBuiltInKey)
{
    AesCipher c;
    c.setKey(zam::tolmar::WizardKeyText());
    // Ten characters are fewer than sixteen, so this key is zero-filled as well.
    EXPECT_EQ(zam::tolmar::WizardKeyText().size(), 10);
    const auto n = zam::tolmar::WizardFileNames::decode(c);
    EXPECT_EQ(n.EngineIniName, QStringLiteral("Online.ini"));
    EXPECT_EQ(n.AppTitleIniName, QStringLiteral("VekConfig.ini"));
    EXPECT_EQ(n.ServerEntriesFileName, QStringLiteral("XML\\ServerEntries.xml"));
    EXPECT_EQ(n.LoginServerXmlName, QStringLiteral("XML\\ServerConfig.XML"));
    EXPECT_EQ(n.LoginServerTemplateName, QStringLiteral("XML\\Template\\ServerConfig.XML"));
    EXPECT_EQ(n.ReportHost, QStringLiteral("upd.halvern.com"));
    EXPECT_EQ(n.LoginNameXmlName, QStringLiteral("XML\\ClientConfig.XML"));
    EXPECT_EQ(n.DnsIniName, QStringLiteral("XML\\TolmarDns.ini"));
    EXPECT_EQ(n.TitleIniName, QStringLiteral("Config.ini"));
}
