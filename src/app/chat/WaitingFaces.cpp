#include "app/chat/WaitingFaces.h"

#include "app/chat/ChatView.h"

#include <QFileInfo>
#include <QUrl>

namespace zam::app {

void TWaitingFaces::Add(TChatView *view, const QString &md5, const QString &elementId)
{
    m_entries.append({view, md5, elementId});
}

bool TWaitingFaces::IsWaiting(const QString &md5) const
{
    for (const Entry &e : m_entries)
        if (e.Md5.compare(md5, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int TWaitingFaces::Replace(const QString &fileName)
{
    // Only the file's own name is matched: a folder that happens to hold an MD5 must not match every placeholder.
    const QString name = QFileInfo(fileName).fileName().toUpper();
    const QString src = QUrl::fromLocalFile(fileName).toString(QUrl::FullyEncoded);
    int replaced = 0;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        const Entry e = m_entries[i];
        if (e.Md5.isEmpty() || !name.contains(e.Md5.toUpper()))
            continue;
        m_entries.removeAt(i);
        if (e.View) {
            e.View->SetElementAttribute(e.ElementId, QStringLiteral("src"), src);
            e.View->ScrollToBottom();
        }
        ++replaced;
    }
    return replaced;
}

void TWaitingFaces::RemoveView(const TChatView *view)
{
    m_entries.removeIf([view](const Entry &e) { return e.View == view; });
}

} // namespace zam::app
