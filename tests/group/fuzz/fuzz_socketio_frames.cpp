// libFuzzer target: any text as a socket.io 0.9 frame from the group service, and any bytes as its handshake
// answer, must parse or be refused. The first byte picks which; the rest is the frame (UTF-8) or the answer.

#include "client/group/SocketIoFrame.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zam::socketio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        if (auto packet = parsePacket(QString::fromUtf8(bytes)))
            parseEvent(*packet);
    } else if (auto handshake = parseHandshake(bytes)) {
        if (handshake->heartbeatTimeout < 0 || handshake->sessionId.isEmpty())
            std::abort();
    }
    return 0;
}
