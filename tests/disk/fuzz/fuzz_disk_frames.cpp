// libFuzzer target: any bytes as the payload of a network-disk answer (login, upload answer, listing page) or as a
// whole listing text must parse or be refused. The first byte picks the frame; the rest is its payload.

#include "client/disk/NetWorkDiskProtocol.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zam::disk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        ParseLoginAnswer(payload);
        break;
    case 1:
        ParseUploadAnswer(payload);
        break;
    case 2:
        if (auto page = ParseListingPage(payload); page && page->text.size() > payload.size())
            std::abort();
        break;
    default:
        ParseListing(payload);
        break;
    }
    return 0;
}
