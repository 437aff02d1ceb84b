/*
 * Helpers that settle small questions for the options pages from their arguments alone. They share
 * no state and can be called in any order. Only the cache clearing reaches outside its arguments,
 * by deleting files on disk; the others build, compare or compute values.
 */
#include "app/dialogs/options/OptionsRules.h"

#include "base/Exception.h"
#include "base/TextUtils.h"
#include "base/TickClock.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace zam::app::options {

QStringList OptionsPageTitles()
{
    // The position in this list is the page index, so a page added or removed here also needs
    // OptionsPageCount changed; the compiler does not compare the two.
    return {
        QStringLiteral("个人信息"),          QStringLiteral("常规"),
        QStringLiteral("提示和声音"),        QStringLiteral("文件传输"),
        QStringLiteral("自动更新"),          QStringLiteral("安全"),
        QStringLiteral("网络连接"),          QStringLiteral("个人资料/名片"),
        QStringLiteral("热键设置"),          QStringLiteral("窗口设置"),
        QStringLiteral("政务系统登陆设置 "), QStringLiteral("出差设置"),
        QStringLiteral("消息管理"),
    };
}

std::optional<int> DefaultProxyPort(int proxyType)
{
    switch (proxyType) {
    case 1:
        return 1080;
    case 2:
        return 808;
    default:
        return std::nullopt;
    }
}

bool MobileNumberAcceptable(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || zam::IsMobileNumber(trimmed);
}

int ClearCacheFolder(const QString &folder)
{
    // A QDir built from an empty path means the current directory, so without this test the files
    // there would be deleted.
    if (folder.isEmpty())
        return 0;
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    int removed = 0;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &f : files) {
        const QString name = f.fileName();
        if (name.endsWith(QLatin1String(".DATA"), Qt::CaseInsensitive) ||
            name.endsWith(QLatin1String(".RSUM"), Qt::CaseInsensitive)) {
            // A file that cannot be removed is skipped and not counted.
            if (QFile::remove(f.filePath()))
                ++removed;
        }
    }
    return removed;
}

bool AutoResponseChanged(const AutoResponseValues &stored, const QStringList &texts, bool active,
                         const QString &selectedText)
{
    return active != stored.Active || texts.join(QLatin1Char('\n')) != stored.Texts.join(QLatin1Char('\n')) ||
           selectedText != stored.ActiveText;
}

int SysMsgColumnAt(int x, const QList<int> &columnWidths)
{
    int left = columnWidths.isEmpty() ? 0 : columnWidths.first();
    for (int c = 1; c < columnWidths.size(); ++c) {
        // Widths 100, 50, 61 give middles 125 and 181, so x from 117 to 133 hits column 1, and x =
        // 140 gives -1.
        const int middle = left + (columnWidths[c] + 1) / 2;
        if (qAbs(x - middle) <= 8)
            return c;
        left += columnWidths[c];
    }
    return -1;
}

bool IsDefaultHotKey(const QString &stored, const QString &defaultText)
{
    // Only the stored text is normalised, so defaultText must already be trimmed and upper-case.
    return stored.trimmed().toUpper() == defaultText;
}

} // namespace zam::app::options
