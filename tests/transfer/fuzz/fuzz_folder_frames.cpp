// libFuzzer target: any bytes as a folder frame's payload, or as the compressed list of a folder offer, must parse,
// inflate within its limit or be refused; a list compressed here must come back whole. The first byte picks the
// frame, the rest is its payload (after code and length).

#include "client/transfer/FolderFrames.h"
#include "client/transfer/FolderList.h"
#include "client/transfer/TransferCodes.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zam::transfer;
namespace tc = zam::cmd::transfer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 8) {
    case 0:
        if (auto f = ParseFolderOffer(payload); f && f->piece.size() > FolderPieceSize)
            std::abort();
        break;
    case 1:
        ParseFolderReady(payload);
        break;
    case 2:
        ParseFolderItem(tc::FolderFileItem, payload);
        break;
    case 3:
        ParseFolderItem(tc::FolderDirItem, payload);
        break;
    case 4:
        ParseFolderItemDone(payload);
        break;
    case 5:
        ParseFolderCompleted(payload);
        break;
    case 6:
        if (auto text = InflateFolderList(payload)) {
            if (text->size() > MaxFolderListSize)
                std::abort();
            FolderListLines(*text);
        }
        break;
    default: {
        // Our own offer: compressed, cut into pieces, joined and inflated gives the same list.
        const QByteArray compressed = CompressFolderList(payload);
        QByteArray joined;
        for (const QByteArray &piece : SplitPieces(compressed)) {
            if (piece.size() > FolderPieceSize)
                std::abort();
            joined += piece;
        }
        const auto back = InflateFolderList(joined);
        if (joined != compressed || !back || *back != payload)
            std::abort();
        break;
    }
    }
    return 0;
}
