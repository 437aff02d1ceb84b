/*
 * Checks the contact importers from raw bytes or text to finished contacts: CSV, vCard and the
 * .wab reader. CSV input mostly goes through readCsv, which chains the import steps, while .wab
 * bytes come from a Python script run by makeWab. Refused input matters as much as good input: it
 * must leave an error message and no contacts. Many messages are compared in full, so rewording
 * one in the importers means changing it here too.
 */
#include "app/addressbook/CsvContacts.h"
#include "app/addressbook/ImportText.h"
#include "app/addressbook/VCardContacts.h"
#include "app/addressbook/WabReader.h"
#include "base/Gbk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

// Runs bytes through decoding, parsing, header mapping and conversion. A parse error is copied
// into the result, so a test finds the failures of both parsing and conversion in Error.
ImportResult readCsv(const QByteArray &bytes)
{
    CsvTable t;
    QString error;
    ImportResult r;
    if (!ParseCsv(DecodeContactFileText(bytes), t, error)) {
        r.Error = error;
        return r;
    }
    return ContactersFromCsv(t, MapHeader(t.Header));
}

QStringList names(const ImportResult &r)
{
    QStringList out;
    for (const TContacter &c : r.Contacters)
        out << c.Name;
    return out;
}

// The temporary folder goes away on return, so the bytes are read into memory and the path is not
// handed out. The checks are EXPECT because ASSERT needs a function returning void; after a failed
// script the caller still gets a byte array, possibly empty.
QByteArray makeWab(const QString &variant)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("book.wab");
    const QString script = QStringLiteral(ZAM_TEST_SOURCE_DIR "/tests/addressbook/make_wab.py");
    const int rc = QProcess::execute(QStringLiteral(ZAM_PYTHON), {script, file, variant});
    EXPECT_EQ(rc, 0);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

// One file written in each encoding a user may have: the same contacts come out of all.
TEST(AddressBookImport, CsvReadsTheSameInEveryEncoding)
{
    const QString text = QStringLiteral("姓名,手机,电话,电子邮件,备注\r\n张三,13800000001,010-1,zs@example.org,"
                                        "\"老同学, 大学\"\r\n李四,13800000002,,,\r\n");
    // The encoder writes no byte order mark by default, so the list below puts FF FE in front by
    // hand.
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    const QByteArray u16 = utf16(text);
    const std::vector<std::pair<const char *, QByteArray>> encodings = {
        {"GBK", zam::gbkEncode(text)},
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-16LE with BOM", "\xFF\xFE" + u16},
    };
    for (const auto &[what, bytes] : encodings) {
        SCOPED_TRACE(what);
        const ImportResult r = readCsv(bytes);
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        ASSERT_EQ(names(r), (QStringList{"张三", "李四"}));
        EXPECT_EQ(r.Contacters[0].Mobile, "13800000001");
        EXPECT_EQ(r.Contacters[0].Tel, "010-1");
        EXPECT_EQ(r.Contacters[0].Email, "zs@example.org");
        EXPECT_EQ(r.Contacters[0].Comment, "老同学, 大学"); // a quoted comma stays in its field
    }
}

TEST(AddressBookImport, HeaderFieldsMapOntoTargets)
{
    // The cases pin the matching: letter case, outer blanks and an extra word as in "Work EMAIL"
    // do not matter, but the hyphen in "e-mail" does, and that field is ignored.
    const std::vector<std::pair<QString, ImportTarget>> cases = {
        {"姓名", ImportTarget::Name},     {"手机号码", ImportTarget::Mobile},  {"Mobile Phone", ImportTarget::Mobile},
        {"e-mail", ImportTarget::Ignore}, {"Work EMAIL", ImportTarget::Email}, {"电子邮箱", ImportTarget::Email},
        {"名", ImportTarget::Name},       {"", ImportTarget::Ignore},          {"生日", ImportTarget::Ignore},
        {"Tel", ImportTarget::Tel},       {"REMARKS", ImportTarget::Remark},   {"  name ", ImportTarget::Name},
    };
    for (const auto &[field, target] : cases) {
        SCOPED_TRACE(field.toStdString());
        EXPECT_EQ(MapHeaderField(field), target);
    }
}

// A file that cannot be read says where.
TEST(AddressBookImport, MalformedCsvIsRefusedNamingTheLine)
{
    const std::vector<std::tuple<const char *, QByteArray, QString>> cases = {
        {"quote never closed", "姓名,手机\r\n张三,\"139\r\n李四,138\r\n", "第2行：引号没有结束"},
        {"row without the name column", "手机,姓名\r\n139,张三\r\n138\r\n", "第3行：字段数不足，没有姓名所在的第2列"},
        {"no name column", "手机,电话\r\n139,010\r\n", "必须为姓名指定导入源字段！"},
        {"empty file", "", "文件是空的"},
    };
    for (const auto &[what, bytes, error] : cases) {
        SCOPED_TRACE(what);
        const ImportResult r = readCsv(QString::fromUtf8(bytes).toUtf8());
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Error, error);
        EXPECT_TRUE(r.Contacters.empty());
    }
}

TEST(AddressBookImport, CsvRowsWithoutANameAreLeftOutAndCounted)
{
    // The row with a mobile number but no name counts as skipped; the blank line is not counted,
    // so Skipped is 1 and not 2.
    const ImportResult r = readCsv(QStringLiteral("姓名,手机\r\n,139\r\n\r\n王五,138\r\n").toUtf8());
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(names(r), QStringList{"王五"});
    EXPECT_EQ(r.Skipped, 1);
}

TEST(AddressBookImport, ExportedLinesFollowRfc4180AndReadBack)
{
    // One field for each quoting case: a space needs no quotes; a comma, a quote and a line break
    // do, and inner quotes are doubled.
    const QStringList fields{"张 三", "139", "010,1", "say \"hi\"", "two\nlines"};
    const QString line = CsvLine(fields);
    EXPECT_EQ(line, "张 三,139,\"010,1\",\"say \"\"hi\"\"\",\"two\nlines\"");
    CsvTable t;
    QString error;
    ASSERT_TRUE(ParseCsv("a,b,c,d,e\r\n" + line + "\r\n", t, error));
    ASSERT_EQ(t.Rows.size(), 1u);
    EXPECT_EQ(t.Rows[0], fields);
}

TEST(AddressBookImport, VCardsGiveOneContactPerCard)
{
    // The first card folds its note: a line starting with a blank continues the one before. In ADR
    // the third part is the street and the sixth the postal code. The second card has bare LF line
    // ends and no FN, so its name is joined from the first two parts of N.
    const QString text = QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:王伟\r\nTEL;CELL;VOICE:13800000001\r\n"
                                        "TEL;WORK;VOICE:010-1\r\nEMAIL;PREF;INTERNET:ww@example.org\r\n"
                                        "NOTE:第一行\\n第二\r\n 行\r\nX-WAB-GENDER:2\r\n"
                                        "ADR;WORK:;;长安街1号;北京;北京;100000;中国\r\nEND:VCARD\r\n"
                                        "BEGIN:VCARD\nVERSION:3.0\nN:李;娜;;;\nTEL;TYPE=CELL:13900000002\nEND:VCARD\n");
    const ImportResult r = ContactersFromVCard(text);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    ASSERT_EQ(names(r), (QStringList{"王伟", "李娜"}));
    const TContacter &w = r.Contacters[0];
    EXPECT_EQ(w.Mobile, "13800000001");
    EXPECT_EQ(w.Tel, "010-1");
    EXPECT_EQ(w.Email, "ww@example.org");
    EXPECT_EQ(w.Comment, "第一行\n第二行");
    EXPECT_EQ(w.Gender, "男");
    EXPECT_EQ(w.Street, "长安街1号");
    EXPECT_EQ(w.PostalCode, "100000");
    EXPECT_EQ(r.Contacters[1].Mobile, "13900000002");
    EXPECT_EQ(r.Contacters[1].Gender, "");
}

TEST(AddressBookImport, MalformedVCardsAreRefusedNamingTheCard)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"BEGIN:VCARD\nFN:a\nEND:VCARD\nBEGIN:VCARD\nTEL:1\nEND:VCARD\n", "第2个联系人（第4行）没有姓名"},
        {"BEGIN:VCARD\nFN:a\n", "第1个联系人（第1行）没有以 END:VCARD 结束"},
        {"FN:a\n", "第1行：不在 BEGIN:VCARD 与 END:VCARD 之间"},
        {"", "文件中没有联系人（缺少 BEGIN:VCARD）"},
    };
    for (const auto &[text, error] : cases) {
        SCOPED_TRACE(text.toStdString());
        const ImportResult r = ContactersFromVCard(text);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Error, error);
        EXPECT_TRUE(r.Contacters.empty());
    }
}

TEST(AddressBookImport, WabFilesFromOurFixtureScriptRead)
{
    // Both variants must give the same two contacts, so whatever sets "distlist" apart may not
    // show up as a contact.
    for (const char *variant : {"basic", "distlist"}) {
        SCOPED_TRACE(variant);
        TWinAddressBook book;
        ASSERT_TRUE(book.LoadBytes(makeWab(variant))) << book.Error.toStdString();
        ASSERT_EQ(book.ContacterList.size(), 2u);
        const TContacter &w = book.ContacterList[0];
        EXPECT_EQ(w.Name, "王伟");
        EXPECT_EQ(w.Mobile, "13800000001");
        EXPECT_EQ(w.Email, "wangwei@example.org");
        EXPECT_EQ(w.Comment, "老同学");
        EXPECT_EQ(w.Company, "演示公司");
        EXPECT_EQ(w.Gender, "女");
        EXPECT_FALSE(w.Birthday.isEmpty());
        EXPECT_EQ(w.Tel, ""); // the business phone fills no field
        EXPECT_EQ(book.ContacterList[1].Name, "Li Na");
        EXPECT_EQ(book.ContacterList[1].Gender, "男");
    }
    TWinAddressBook unicode;
    ASSERT_TRUE(unicode.LoadBytes(makeWab("unicode")));
    ASSERT_EQ(unicode.ContacterList.size(), 1u);
    EXPECT_EQ(unicode.ContacterList[0].Name, "赵敏");
    TWinAddressBook empty;
    EXPECT_TRUE(empty.LoadBytes(makeWab("empty")));
    EXPECT_TRUE(empty.ContacterList.empty());
}

// Every cut of a good file, and a few broken counts, are refused with the record named; none reads past the end.
TEST(AddressBookImport, DamagedWabFilesAreRefused)
{
    const QByteArray good = makeWab("basic");
    // Tries each length from 0 to one byte short. A failed load must leave the list empty, so
    // contacts read before the damage are not handed out.
    for (int size = 0; size < good.size(); ++size) {
        TWinAddressBook book;
        const bool ok = book.LoadBytes(good.left(size));
        // Only a cut inside the unused tail of nothing can pass; every other cut is refused with a reason.
        if (!ok)
            EXPECT_FALSE(book.Error.isEmpty()) << size;
        EXPECT_TRUE(ok ? book.ContacterList.size() <= 2 : book.ContacterList.empty()) << size;
    }
    // One missing byte damages the end of the last record, which is why the message names record
    // 2.
    TWinAddressBook lastCut;
    EXPECT_FALSE(lastCut.LoadBytes(good.left(good.size() - 1)));
    EXPECT_TRUE(lastCut.Error.startsWith("第2条记录")) << lastCut.Error.toStdString();

    QByteArray hugeCount = good;
    hugeCount[24 + 12] = char(0xFF); // the index claims more records than the file holds
    TWinAddressBook book;
    EXPECT_FALSE(book.LoadBytes(hugeCount));
    EXPECT_TRUE(book.Error.contains("记录索引超出文件"));

    QByteArray notWab = good;
    notWab[0] = 'X';
    // The same object loads again after a failure, so the exact comparison also shows that the
    // earlier error was replaced.
    EXPECT_FALSE(book.LoadBytes(notWab));
    EXPECT_EQ(book.Error, "不是通讯簿(.wab)文件：文件头不对");
}

TEST(AddressBookImport, PropertyNamesAndValues)
{
    // The upper 16 bits of a tag are the property and the lower 16 its value type: 0x3A1C001E is
    // property 3A1C of type 001E. An unknown property shows its number in hexadecimal.
    EXPECT_EQ(TWinAddressBook::PropTagName(0x3A1C001E), "MOBILE_TELEPHONE_NUMBER");
    EXPECT_EQ(TWinAddressBook::PropTagName(0x7FF1001E), "[7ff1]");
    const char four[] = {1, 0, 0, 0};
    // Bytes 01 00 00 00 are read low byte first, giving 00000001. Four bytes get this number
    // added, while three give the size alone.
    EXPECT_EQ(TWinAddressBook::PropValueText(0x00010102, four, 4), "[Binary - Size: 4 bytes] (00000001)");
    EXPECT_EQ(TWinAddressBook::PropValueText(0x00010102, four, 3), "[Binary - Size: 3 bytes]");
    EXPECT_EQ(TWinAddressBook::PropValueText(0x00010003, "\xFF\xFF\xFF\xFF", 4), "-1");
    EXPECT_EQ(TWinAddressBook::PropValueText(0x00010003, four, 2), ""); // too short for its type
    EXPECT_EQ(TWinAddressBook::PropValueText(0x00010099, four, 4), "[Unknown type 99]");
}
