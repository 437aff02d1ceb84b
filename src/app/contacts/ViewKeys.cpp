/*
 * Holds the display captions of the contact views by key, starting from built-in texts that Load
 * can replace from a language file.
 */
#include "app/contacts/ViewKeys.h"

#include "controls/language/LanguageIni.h"

namespace zam::app {

ViewCaptions::ViewCaptions()
{
    m_captions = {
        {ViewKeys::MyContacters, QStringLiteral("组织结构")}, {ViewKeys::MoreUser, QStringLiteral("更多用户")},
        {ViewKeys::Friends, QStringLiteral("我的好友")},      {ViewKeys::Strangers, QStringLiteral("陌生人")},
        {ViewKeys::Blacklists, QStringLiteral("黑名单")},     {ViewKeys::Latests, QStringLiteral("最近联系人")},
        {ViewKeys::Teams, QStringLiteral("我的群组")},        {ViewKeys::SystemMessage, QStringLiteral("系统消息")},
        {ViewKeys::Search, QStringLiteral("搜索结果")},       {ViewKeys::Addrbook, QStringLiteral("通讯录")},
    };
}

void ViewCaptions::Load(const LanguageIni &ini)
{
    // The caption held so far is passed as the default for its key.
    for (auto &[key, caption] : m_captions)
        caption = ini.ReadString(QStringLiteral("TMainForm"), key, caption);
}

QString ViewCaptions::Caption(const QString &key) const
{
    // A key that is not in the table comes back as its own caption, so the caller still has a text
    // to show.
    for (const auto &[k, caption] : m_captions)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return caption;
    return key;
}

} // namespace zam::app
