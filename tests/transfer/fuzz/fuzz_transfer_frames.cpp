// libFuzzer target: any bytes as the payload of a chat-file or server-stream frame must parse or be refused, and
// what parses must give a block table of bounded size or none. The first byte picks the frame, the rest is its
// payload (after code and length), so the seeds are real payloads with a leading selector.

#include "client/transfer/BlockTable.h"
#include "client/transfer/ResponsionFrames.h"
#include "client/transfer/TransferFrames.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zam::transfer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 13) {
    case 0:
        if (auto f = ParseDataBlock(payload, false); f && f->data.size() > payload.size())
            std::abort();
        break;
    case 1:
        ParseDataBlock(payload, true);
        break;
    case 2:
        ParseBlockAck(payload);
        break;
    case 3:
        if (auto f = ParseStreamStart(payload)) {
            // The sender's table for that start, over a file of a size taken from the same bytes.
            TBlockTable table;
            const int64_t fileSize = int64_t(uint64_t(f->resumePosition) ^ (uint64_t(f->boxId) << 20));
            if (table.Init(fileSize, f->blockSize, f->resumePosition) &&
                (table.FirstOpen() > table.Count() || table.DoneBytes() > fileSize))
                std::abort();
        }
        break;
    case 4:
        ParseIdFrame(payload);
        break;
    case 5:
        if (auto f = ParseFileOffer(payload); f && (f->size < 0 || f->key.size() != 16))
            std::abort();
        break;
    case 6:
        ParseFileAnswer(payload);
        break;
    case 7:
        if (auto f = ParseStreamBlock(payload); f && (f->offset < 0 || f->data.size() > payload.size()))
            std::abort();
        break;
    case 8:
        ParseStreamAck(payload);
        break;
    case 9:
        ParseServerFileOffer(payload);
        break;
    case 10:
        ParseServerFileAnswer(payload);
        break;
    case 11:
        ParseHeadImageOffer(payload);
        break;
    default:
        ParseHeadImageAnswer(payload);
        break;
    }
    return 0;
}
