/*
 * Reads the address, port and upload chunk size of the offline file node from an XML file. Each
 * failure, from opening the file to a number out of range, goes through one helper that logs path
 * and reason and returns an empty Config with a text for the user, so callers get either a checked
 * config or an error.
 */
#include "app/chat/FileNodeConfig.h"

#include "base/Paths.h"

#include <QDomDocument>
#include <QFile>
#include <QLoggingCategory>

namespace zam::app {

Q_LOGGING_CATEGORY(lcFileNode, "zam.chat.filenode")

namespace {
TFileNodeConfigResult failed(const QString &path, const QString &why)
{
    qCWarning(lcFileNode) << "offline files off:" << path << why;
    return {std::nullopt, QStringLiteral("离线文件服务器的设置文件无法读取（%1），离线文件暂不可用。").arg(why)};
}
} // namespace

QString FileNodeConfigPath()
{
    // A copy in the writable folder (the demo writes one) comes before the installed file.
    return paths::readablePath(QStringLiteral("XML/") + QLatin1String(FileNodeConfigFileName));
}

TFileNodeConfigResult LoadFileNodeConfig(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(path, QStringLiteral("文件不存在"));
    QDomDocument doc;
    if (!doc.setContent(&file))
        return failed(path, QStringLiteral("格式错误"));
    const QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("OfflinefilesServer"));
    if (e.isNull())
        return failed(path, QStringLiteral("缺少 OfflinefilesServer"));
    bool portOk = false;
    bool sizeOk = false;
    TFileNodeConfig c;
    c.Address = e.attribute(QStringLiteral("Address")).trimmed();
    // Read as a wider uint so the range check sees the real number: 70000 parses and is refused,
    // where a direct cast to quint16 would give 4464.
    const uint port = e.attribute(QStringLiteral("Port")).trimmed().toUInt(&portOk);
    c.PackageSize = e.attribute(QStringLiteral("PackageSize")).trimmed().toInt(&sizeOk);
    if (c.Address.isEmpty() || !portOk || port == 0 || port > 65535 || !sizeOk || c.PackageSize <= 0 ||
        c.PackageSize > MaxPackageSize)
        return failed(path, QStringLiteral("地址、端口或包大小无效"));
    c.Port = quint16(port);
    return {c, {}};
}

} // namespace zam::app
