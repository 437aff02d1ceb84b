#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TZamtrelPtoPBox;

// The client's peer-link boxes, keyed by box id; owns them.
class TPtoPBoxList
{
public:
    TPtoPBoxList() = default;
    ~TPtoPBoxList();

    int Count() const { return int(m_boxes.size()); }
    TZamtrelPtoPBox *At(int index) const { return m_boxes[size_t(index)].get(); }
    TZamtrelPtoPBox *FindById(uint32_t id) const { return m_byId.value(id, nullptr); }
    bool ContainsId(uint32_t id) const { return m_byId.contains(id); }
    // The first box of that peer whose RemoteBoxID (or, with own, BoxID) is id.
    TZamtrelPtoPBox *FindByPeer(const QString &loginName, uint32_t id, bool own) const;
    // The first other box of that peer on its own direct link.
    TZamtrelPtoPBox *FindConnected(const QString &loginName, const TZamtrelPtoPBox *except) const;

    // A random non-zero id that no live box has. Peers only echo box ids, and an accepting box binds a connection on
    // its id: an id that can be guessed lets anyone on the network speak as the peer.
    uint32_t NewBoxId() const;
    void Add(std::unique_ptr<TZamtrelPtoPBox> box);
    // Frees the box; false when it is not listed.
    bool Free(TZamtrelPtoPBox *box);
    // Frees every box of that peer, last to first.
    void FreeBoxesOf(const QString &loginName);
    void Clear();

private:
    std::vector<std::unique_ptr<TZamtrelPtoPBox>> m_boxes;
    QHash<uint32_t, TZamtrelPtoPBox *> m_byId;
};
