#pragma once

// Reads a Windows Address Book file (.wab) without the platform's library: the file is read as bytes and every
// offset, count and length in it is checked against the file before use, so a damaged or hostile file is refused
// with the record that is wrong and never read past its end.
//
// The layout we read (all integers little-endian):
//   header   16-byte signature 9C CB CB 8D 13 75 D2 11 91 58 00 C0 4F 79 56 A4, u32 next entry id, u32 entry count,
//            then six table descriptors of 16 bytes (u32 type, u32 capacity, u32 offset, u32 used); the first table
//            is the record index: `used` pairs of u32 entry id and u32 file offset of the record
//   record   u32 record type (1 a contact, 2 a distribution list), u32 entry id, 12 bytes we do not use,
//            u32 property count, u32 size of the tag array in bytes, u32 size of the property data in bytes, the tag
//            array, then the property data: per property u32 tag, u32 value size, the value bytes
//   values   by the tag's type (its low 16 bits): 0x1E 8-bit text in the system code page (GBK here), 0x1F UTF-16LE
//            text, 0x02/0x03 integers, 0x04/0x05 floats, 0x0B boolean, 0x40 file time, 0x102 bytes

#include "app/addressbook/Contacter.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace zam::app {

class TWinAddressBook
{
public:
    // Files above this size are refused before reading: an address book is a few megabytes at most.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
    static constexpr uint32_t MaxRecords = 100000;

    QString FileName;

    // Reads FileName; false with Error set (naming the record) when the file is refused. Records read before the
    // fault are dropped: a damaged file imports nothing.
    bool LoadFile();
    // The same from bytes already in memory (the fuzz target and the tests use it).
    bool LoadBytes(const QByteArray &bytes);

    QString Error;
    std::vector<TContacter> ContacterList;

    // The property's name by its identifier (the upper 16 bits of the tag), "[%x]" for one we do not know.
    static QString PropTagName(uint32_t tag);
    // The value as text by the tag's type; see the table in the header comment.
    static QString PropValueText(uint32_t tag, const char *data, uint32_t size);
};

} // namespace zam::app
