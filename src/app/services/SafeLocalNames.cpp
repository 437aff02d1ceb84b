#include "app/services/SafeLocalNames.h"

#include "client/transfer/SafeNames.h"

#include <QUrl>

namespace zam::app::disk {

LocalTarget LocalChild(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.trimmed().isEmpty())
        return {{}, QStringLiteral("文件名为空")};
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {{}, QStringLiteral("文件名中含有控制字符")};
        if (c == '/' || c == '\\' || c == ':')
            return {{}, QStringLiteral("文件名中不能含有目录")};
    }
    if (name == "." || name == "..")
        return {{}, QStringLiteral("文件名无效")};
    const auto r = zam::transfer::ResolveFileName(folder, name);
    if (!r.ok())
        return {{}, r.error};
    return {r.path, {}};
}

bool OfflineUrlAllowed(const QString &url, const QString &nodeHost)
{
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || nodeHost.trimmed().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme != "http" && scheme != "https")
        return false;
    if (!u.userInfo().isEmpty())
        return false;
    return u.host().compare(nodeHost.trimmed(), Qt::CaseInsensitive) == 0;
}

QString OfflineShownName(const QString &url)
{
    QString name = url;
    name.replace('\\', '/');
    int at;
    while ((at = name.indexOf('?')) >= 0)
        name = name.mid(at + 1);
    // An address that is valid as it stands carries blanks and other characters escaped: the name is the decoded
    // one (checked like any other before it names a file here).
    if (name.contains('%'))
        name = QUrl::fromPercentEncoding(name.toUtf8());
    return name;
}

} // namespace zam::app::disk
