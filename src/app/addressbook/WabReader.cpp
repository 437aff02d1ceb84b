/*
 * Reads contacts out of a .wab image held in memory. LoadFile checks the file and passes its bytes
 * to LoadBytes, which follows the record index to each record, walks the record's properties and
 * has PropValueText turn each value into text for the matching contact field. Every offset and
 * length is compared with the enclosing bounds before it is used. The first fault sets Error and
 * empties the list, so a caller gets all contacts or none.
 */
#include "app/addressbook/WabReader.h"

#include "base/Gbk.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

namespace zam::app {

namespace {

constexpr unsigned char kSignature[16] = {0x9C, 0xCB, 0xCB, 0x8D, 0x13, 0x75, 0xD2, 0x11,
                                          0x91, 0x58, 0x00, 0xC0, 0x4F, 0x79, 0x56, 0xA4};
// 120 bytes: signature, two u32 values and six table descriptors of 16 bytes. LoadBytes relies on
// this minimum when it reads the first descriptor without another check.
constexpr uint32_t kHeaderSize = 16 + 8 + 6 * 16;
constexpr uint32_t kRecordHeaderSize = 32;
constexpr uint32_t kContactRecord = 1;
constexpr uint32_t kMailUser = 6;

// The identifiers LoadBytes maps to contact fields. A further field needs a value here and a case
// in its switch; the name table below serves only PropTagName.
enum : uint16_t {
    PidObjectType = 0x0FFE,
    PidDisplayName = 0x3001,
    PidEmailAddress = 0x3003,
    PidComment = 0x3004,
    PidGender = 0x3A4D,
    PidNickname = 0x3A4F,
    PidBirthday = 0x3A42,
    PidMobile = 0x3A1C,
    PidCompany = 0x3A16,
    PidTitle = 0x3A17,
    PidDisplayNamePrefix = 0x3A45,
    PidCountry = 0x3A26,
    PidLocality = 0x3A27,
    PidStateOrProvince = 0x3A28,
    PidStreet = 0x3A29,
    PidPostalCode = 0x3A2A,
};

struct NamedId
{
    uint16_t Id;
    const char *Name;
};

// The properties a contact carries that we name; the identifiers are the published MAPI ones.
constexpr NamedId kNames[] = {
    {0x0FFF, "ENTRYID"},
    {0x0FFE, "OBJECT_TYPE"},
    {0x3001, "DISPLAY_NAME"},
    {0x3002, "ADDRTYPE"},
    {0x3003, "EMAIL_ADDRESS"},
    {0x3004, "COMMENT"},
    {0x3A06, "GIVEN_NAME"},
    {0x3A08, "BUSINESS_TELEPHONE_NUMBER"},
    {0x3A09, "HOME_TELEPHONE_NUMBER"},
    {0x3A11, "SURNAME"},
    {0x3A16, "COMPANY_NAME"},
    {0x3A17, "TITLE"},
    {0x3A18, "DEPARTMENT_NAME"},
    {0x3A1C, "MOBILE_TELEPHONE_NUMBER"},
    {0x3A24, "BUSINESS_FAX_NUMBER"},
    {0x3A26, "COUNTRY"},
    {0x3A27, "LOCALITY"},
    {0x3A28, "STATE_OR_PROVINCE"},
    {0x3A29, "STREET_ADDRESS"},
    {0x3A2A, "POSTAL_CODE"},
    {0x3A42, "BIRTHDAY"},
    {0x3A45, "DISPLAY_NAME_PREFIX"},
    {0x3A4D, "GENDER"},
    {0x3A4F, "NICKNAME"},
    {0x3A51, "BUSINESS_HOME_PAGE"},
    {0x3A50, "PERSONAL_HOME_PAGE"},
};

// The caller must have checked that four bytes are readable. memcpy is used because offsets in the
// file need not be aligned for a uint32_t.
uint32_t u32At(const char *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

// Stored strings may include their terminator and bytes after it; everything from the first NUL on
// is dropped.
QString trimNul(QString s)
{
    const qsizetype z = s.indexOf(QChar(0));
    if (z >= 0)
        s.truncate(z);
    return s;
}

} // namespace

QString TWinAddressBook::PropTagName(uint32_t tag)
{
    // The upper half of the tag is the identifier and the lower half the type: 0x3001001E looks up
    // 0x3001 and gives DISPLAY_NAME. An identifier not in the table comes out in hex, such as
    // "[1234]".
    const uint16_t id = uint16_t(tag >> 16);
    for (const NamedId &n : kNames)
        if (n.Id == id)
            return QLatin1String(n.Name);
    return QStringLiteral("[%1]").arg(id, 0, 16);
}

// The size comes from the file and need not fit the type, so each fixed-width case checks it
// before reading. A value that is too short gives an empty string, which does not make the load
// fail.
QString TWinAddressBook::PropValueText(uint32_t tag, const char *data, uint32_t size)
{
    const uint16_t type = uint16_t(tag & 0xFFFF);
    switch (type) {
    case 0x0002:
        if (size >= 2) {
            int16_t v;
            std::memcpy(&v, data, 2);
            return QString::number(qFromLittleEndian(v));
        }
        return {};
    case 0x0003:
        return size >= 4 ? QString::number(int32_t(u32At(data))) : QString();
    case 0x0004:
        if (size >= 4) {
            float f;
            const uint32_t bits = u32At(data);
            // The bits are put into host byte order as an integer first and only then copied into
            // the float.
            std::memcpy(&f, &bits, 4);
            return QString::number(double(f), 'g', 15);
        }
        return {};
    case 0x0005:
        if (size >= 8) {
            uint64_t bits;
            std::memcpy(&bits, data, 8);
            bits = qFromLittleEndian(bits);
            double d;
            std::memcpy(&d, &bits, 8);
            return QString::number(d, 'g', 15);
        }
        return {};
    case 0x000A:
        return {};
    case 0x000B:
        if (size >= 2) {
            uint16_t v;
            std::memcpy(&v, data, 2);
            return QString::number(qFromLittleEndian(v));
        }
        return {};
    case 0x001E:
        return trimNul(gbkDecode(data, qsizetype(size)));
    case 0x001F: {
        QStringDecoder d(QStringDecoder::Utf16LE);
        // Clearing the lowest bit drops a stray odd byte, so 5 bytes are decoded as 4, that is two
        // UTF-16 units.
        return trimNul(d(QByteArrayView(data, qsizetype(size & ~1u))));
    }
    case 0x0040: {
        if (size < 8)
            return {};
        uint64_t ft;
        std::memcpy(&ft, data, 8);
        ft = qFromLittleEndian(ft);
        // File times count 100 ns from 1601-01-01 UTC; 11644473600 s lie between that and 1970.
        const qint64 secs = qint64(ft / 10000000ull) - 11644473600LL;
        const QDateTime t = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toLocalTime();
        if (!t.isValid())
            return {};
        // Midnight is judged after conversion to local time. The instant above prints as a bare
        // date in a UTC zone, but as "1970-01-01 08:00:00" at UTC+8.
        return t.time() == QTime(0, 0) ? t.toString(QStringLiteral("yyyy-MM-dd"))
                                       : t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case 0x0102:
        // Four bytes are also shown as a little-endian number: 01 00 00 00 adds "(00000001)".
        if (size == 4)
            return QStringLiteral("[Binary - Size: %1 bytes] (%2)").arg(size).arg(u32At(data), 8, 16, QLatin1Char('0'));
        return QStringLiteral("[Binary - Size: %1 bytes]").arg(size);
    default:
        return QStringLiteral("[Unknown type %1]").arg(type, 0, 16);
    }
}

bool TWinAddressBook::LoadFile()
{
    QFile f(FileName);
    if (FileName.isEmpty() || !f.exists()) {
        Error = QStringLiteral("文件不存在：%1").arg(FileName);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("无法打开文件：%1").arg(FileName);
        return false;
    }
    // Tested before readAll, so the limit also bounds the memory used.
    if (f.size() > MaxFileSize) {
        Error = QStringLiteral("文件太大：%1").arg(FileName);
        return false;
    }
    return LoadBytes(f.readAll());
}

// Can be called repeatedly, as each call starts by dropping the earlier result. An index without
// entries is valid and gives true with an empty list.
bool TWinAddressBook::LoadBytes(const QByteArray &bytes)
{
    ContacterList.clear();
    Error.clear();
    const char *base = bytes.constData();
    const uint64_t fileSize = uint64_t(bytes.size());
    auto fail = [&](const QString &why) {
        Error = why;
        ContacterList.clear();
        return false;
    };
    // The length test must come first: it makes both the signature comparison and the descriptor
    // reads below stay inside the buffer.
    if (fileSize < kHeaderSize || std::memcmp(base, kSignature, 16) != 0)
        return fail(QStringLiteral("不是通讯簿(.wab)文件：文件头不对"));
    // The first table descriptor starts at byte 24, after the signature and two u32 values; its
    // offset field lies 8 bytes in and its used count 12.
    const uint32_t indexOffset = u32At(base + 24 + 8);
    const uint32_t indexUsed = u32At(base + 24 + 12);
    // The sum is made in 64 bits because it could wrap in 32: offset 0xFFFFFFF8 with 2 entries
    // would come out as 8 and pass.
    if (uint64_t(indexOffset) + uint64_t(indexUsed) * 8 > fileSize || indexUsed > MaxRecords)
        return fail(QStringLiteral("通讯簿文件的记录索引超出文件（%1 条，偏移 %2）").arg(indexUsed).arg(indexOffset));

    for (uint32_t i = 0; i < indexUsed; ++i) {
        // Each index entry is 8 bytes, entry id then file offset; the + 4 skips the id.
        const uint32_t at = u32At(base + indexOffset + uint64_t(i) * 8 + 4);
        const QString where = QStringLiteral("第%1条记录（偏移 %2）").arg(i + 1).arg(at);
        if (uint64_t(at) + kRecordHeaderSize > fileSize)
            return fail(where + QStringLiteral("：记录头超出文件"));
        const char *rec = base + at;
        const uint32_t type = u32At(rec);
        const uint32_t count = u32At(rec + 20);
        const uint32_t tagBytes = u32At(rec + 24);
        const uint32_t dataBytes = u32At(rec + 28);
        // The property data follows the tag array, which is stepped over without being read
        // because every property repeats its own tag.
        const uint64_t dataStart = uint64_t(at) + kRecordHeaderSize + tagBytes;
        if (dataStart + dataBytes > fileSize)
            return fail(where + QStringLiteral("：属性数据超出文件"));
        // Each property takes at least its tag and its size.
        if (uint64_t(count) * 8 > dataBytes)
            return fail(where + QStringLiteral("：属性个数与数据长度不符"));
        if (type != kContactRecord)
            continue; // distribution lists and other entries are not contacts
        TContacter c;
        // Stays true when the record has no object type property, so such a record still counts as
        // a contact.
        bool mailUser = true;
        uint64_t p = dataStart;
        const uint64_t end = dataStart + dataBytes;
        for (uint32_t k = 0; k < count; ++k) {
            // Two checks are needed for each property: first that its 8 bytes of tag and size fit,
            // then, once the size is known, that the value fits too. Both compare with the end of
            // this record and not of the file, so a value cannot run into the next record.
            if (p + 8 > end)
                return fail(where + QStringLiteral("：第%1个属性超出记录").arg(k + 1));
            const uint32_t tag = u32At(base + p);
            const uint32_t size = u32At(base + p + 4);
            if (p + 8 + size > end)
                return fail(where + QStringLiteral("：第%1个属性的值超出记录").arg(k + 1));
            const char *value = base + p + 8;
            // Moved on before the value is examined, so the continue below still lands on the next
            // property. From 1000 with a 6-byte value, p becomes 1014.
            p += 8 + uint64_t(size);
            if (tag & 0x1000)
                continue; // multi-valued properties fill no field
            const QString text = PropValueText(tag, value, size).trimmed();
            switch (uint16_t(tag >> 16)) {
            case PidObjectType:
                // The number has already been turned into text by PropValueText, so it is parsed
                // back here. Text that is no number parses as 0 and rules the record out.
                mailUser = text.toUInt() == kMailUser;
                break;
            case PidDisplayName:
                c.Name = text;
                break;
            case PidGender:
                c.Gender = text == QLatin1String("1") ? QStringLiteral("女") : QStringLiteral("男");
                break;
            case PidNickname:
                c.NickName = text;
                break;
            case PidBirthday:
                c.Birthday = text;
                break;
            case PidMobile:
                c.Mobile = text;
                break;
            case PidEmailAddress:
                c.Email = text;
                break;
            case PidCompany:
                c.Company = text;
                break;
            case PidTitle:
                c.Title = text;
                break;
            case PidDisplayNamePrefix:
                c.NamePrefix = text;
                break;
            case PidCountry:
                c.Country = text;
                break;
            case PidStateOrProvince:
                c.StateOrProvince = text;
                break;
            case PidLocality:
                c.Locality = text;
                break;
            case PidStreet:
                c.Street = text;
                break;
            case PidPostalCode:
                c.PostalCode = text;
                break;
            case PidComment:
                c.Comment = text;
                break;
            default:
                break;
            }
        }
        // Decided only after all properties are read, since the object type may come at any place
        // among them.
        if (mailUser)
            ContacterList.push_back(c);
    }
    return true;
}

} // namespace zam::app
