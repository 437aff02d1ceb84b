/*
 * Hashes what identifies a file rather than its contents, so even a huge file is never read; the
 * text form is 32 lowercase hex digits.
 */
#include "client/transfer/FileKey.h"

#include "base/Digests.h"
#include "base/FileUtils.h"

#include <QFileInfo>

namespace zam::transfer {

QByteArray FileKeyDigest(const QString &fullPath)
{
    const QFileInfo info(fullPath);
    // A folder or missing path gives an empty digest, whose text is empty too.
    if (!info.isFile())
        return {};
    const TMD5Digest digest = MD5OfString(fullPath + QString::number(info.size()) + GetFileTimeText(fullPath, 2));
    return QByteArray(reinterpret_cast<const char *>(digest.bytes.data()), int(digest.bytes.size()));
}

QString FileKeyText(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

} // namespace zam::transfer
