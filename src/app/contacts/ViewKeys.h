#pragma once

#include <QPointer>
#include <QString>

#include <vector>

namespace zam {
class LanguageIni;
class TZamtrelContacterListView;
class TZamtrelContacterTreeView;
} // namespace zam

namespace zam::app {

// The language keys that name the contact views. Views are registered and looked up by these keys, never by their
// translated captions: a language file that gives two views one caption, or a caption that changes with the
// language, cannot make one view stand for another.
namespace ViewKeys {
inline const QString MyContacters = QStringLiteral("LVMyContacters");
inline const QString MoreUser = QStringLiteral("LVMoreUser");
inline const QString Friends = QStringLiteral("LVFriends");
inline const QString Strangers = QStringLiteral("LVStrangers");
inline const QString Blacklists = QStringLiteral("LVBlacklists");
inline const QString Latests = QStringLiteral("LVLatests");
inline const QString Teams = QStringLiteral("LVTeams");
inline const QString SystemMessage = QStringLiteral("LVSystemMessage");
inline const QString Search = QStringLiteral("LVSearch");
inline const QString Addrbook = QStringLiteral("LVAddrbook");
} // namespace ViewKeys

// The captions of the keys: the language file's section TMainForm, else the built-in texts.
class ViewCaptions
{
public:
    ViewCaptions();
    void Load(const LanguageIni &ini);
    QString Caption(const QString &key) const;

private:
    std::vector<std::pair<QString, QString>> m_captions;
};

// Views of one kind registered by key (letter case ignored). A view that is destroyed drops out by itself.
template <typename View> class ViewRegistry
{
public:
    int Add(const QString &key, View *view)
    {
        Remove(key);
        m_entries.push_back({key, QPointer<View>(view)});
        return int(m_entries.size()) - 1;
    }
    View *Find(const QString &key) const
    {
        for (const auto &e : m_entries)
            if (e.first.compare(key, Qt::CaseInsensitive) == 0)
                return e.second.data();
        return nullptr;
    }
    bool Contains(const QString &key) const { return Find(key) != nullptr; }
    void Remove(const QString &key)
    {
        std::erase_if(m_entries, [&](const auto &e) { return e.first.compare(key, Qt::CaseInsensitive) == 0; });
    }
    // The key a view is registered under; empty when it is not.
    QString KeyOf(const View *view) const
    {
        for (const auto &e : m_entries)
            if (e.second.data() == view)
                return e.first;
        return {};
    }
    int Count() const { return int(m_entries.size()); }
    template <typename F> void ForEach(F f) const
    {
        for (const auto &e : m_entries)
            if (e.second)
                f(e.first, e.second.data());
    }

private:
    std::vector<std::pair<QString, QPointer<View>>> m_entries;
};

using ListViewRegistry = ViewRegistry<TZamtrelContacterListView>;
using TreeViewRegistry = ViewRegistry<TZamtrelContacterTreeView>;

} // namespace zam::app
