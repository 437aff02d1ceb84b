/*
 * Owns the peer boxes in a vector and indexes them by box id; Add and Free change both together.
 * Peer lookups scan the vector in insertion order, and the pointers they return last until Free
 * destroys the box.
 */
#include "client/core/PtoPBoxList.h"

#include "client/core/PtoPBox.h"

#include <QRandomGenerator>

TZamtrelPtoPBox *TPtoPBoxList::FindByPeer(const QString &loginName, uint32_t id, bool own) const
{
    for (const auto &box : m_boxes) {
        // A box for the own account keeps an empty LoginName, so it never matches.
        if ((own ? box->BoxID : box->RemoteBoxID) == id && !box->LoginName.isEmpty() &&
            box->LoginName.compare(loginName, Qt::CaseInsensitive) == 0)
            return box.get();
    }
    return nullptr;
}

TZamtrelPtoPBox *TPtoPBoxList::FindConnected(const QString &loginName, const TZamtrelPtoPBox *except) const
{
    for (const auto &box : m_boxes) {
        if (box.get() != except && box->LinkMode() == lmConnected &&
            box->LoginName.compare(loginName, Qt::CaseInsensitive) == 0)
            return box.get();
    }
    return nullptr;
}

uint32_t TPtoPBoxList::NewBoxId() const
{
    uint32_t id = 0;
    // Zero is excluded because HandleLinkWelcome refuses a RemoteBoxID of 0.
    while (id == 0 || m_byId.contains(id))
        id = QRandomGenerator::system()->generate();
    return id;
}

void TPtoPBoxList::Add(std::unique_ptr<TZamtrelPtoPBox> box)
{
    m_byId.insert(box->BoxID, box.get());
    m_boxes.push_back(std::move(box));
}

bool TPtoPBoxList::Free(TZamtrelPtoPBox *box)
{
    const auto it = std::find_if(m_boxes.begin(), m_boxes.end(), [box](const auto &b) { return b.get() == box; });
    if (it == m_boxes.end())
        return false;
    // Held here because the destructor calls OnLinkModeChanged, whose handler may search this
    // list.
    std::unique_ptr<TZamtrelPtoPBox> owned = std::move(*it);
    m_boxes.erase(it);
    m_byId.remove(owned->BoxID);
    owned.reset(); // after the list no longer names it
    return true;
}

void TPtoPBoxList::FreeBoxesOf(const QString &loginName)
{
    for (int i = Count() - 1; i >= 0; --i) {
        // Freeing runs that handler, which could shrink the list further, so the index is checked
        // again.
        if (i < Count() && At(i)->LoginName.compare(loginName, Qt::CaseInsensitive) == 0 && !At(i)->LoginName.isEmpty())
            Free(At(i));
    }
}

void TPtoPBoxList::Clear()
{
    while (!m_boxes.empty())
        Free(m_boxes.back().get());
}

TPtoPBoxList::~TPtoPBoxList()
{
    Clear();
}
