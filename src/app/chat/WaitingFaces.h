#pragma once

#include <QList>
#include <QString>

// The placeholders of face pictures on their way, in all chat views. When a picture arrives every placeholder that
// waits for it (its MD5 in the file name, ignoring case) is pointed at the file; a view that closes takes its
// placeholders with it, so none outlives its page.
namespace zam::app {

class TChatView;

class TWaitingFaces
{
public:
    void Add(TChatView *view, const QString &md5, const QString &elementId);
    bool IsWaiting(const QString &md5) const;
    // Points the placeholders at the file and forgets them; the number replaced.
    int Replace(const QString &fileName);
    void RemoveView(const TChatView *view);
    int Count() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        TChatView *View;
        QString Md5;
        QString ElementId;
    };
    QList<Entry> m_entries;
};

} // namespace zam::app
