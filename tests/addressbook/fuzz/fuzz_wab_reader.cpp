// Any bytes given to the .wab reader are refused or read, never read past their end.
#include "app/addressbook/WabReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zam::app::TWinAddressBook book;
    book.LoadBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
