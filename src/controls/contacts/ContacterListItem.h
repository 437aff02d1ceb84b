#pragma once

#include "controls/contacts/FlashingRow.h"

#include <QCollatorSortKey>
#include <QVariant>

#include <memory>
#include <optional>

namespace zam {

class TZamtrelContacterListView;

// One row of the contact list. It refers to its user by login name and reads what it shows from the view's source
// (Caption(), LoginState() ...); what it keeps is the row's own state: sorting, flashing, hover, hints and the
// owner's Data.
class TZamtrelContacterListItem : public FlashingRow
{
public:
    TZamtrelContacterListItem(const QString &LoginName, TZamtrelContacterListView *View);
    ~TZamtrelContacterListItem() override;

    TZamtrelContacterListView *const View;
    const QString LoginName;
    bool Placed = false; // sorted at least once
    QString DrawnText;   // the texts last drawn, joined
    int ShowDetails = 1;
    bool Hot = false;
    RowPart HotPart = RowPart::None; // at most one part of the row is hot
    QString HintLine;                // an extra line of the description hint
    QVariant Data;                   // the owner's; the view never looks at it

    // The user's record; false when the user is gone.
    bool Record(ContactRecord &rec) const;
    bool Exists() const;
    QString Caption() const;
    QString SubCaption() const;
    ContactState LoginState() const;
    QString LeaveMessage() const;
    QImage HeadPicture() const;

    bool CaptionHot() const { return HotPart == RowPart::Caption; }
    bool HeadImageHot() const { return HotPart == RowPart::HeadImage; }
    bool CameraHot() const { return HotPart == RowPart::Camera; }
    bool TelephoneHot() const { return HotPart == RowPart::Tel; }
    bool MobilePhoneHot() const { return HotPart == RowPart::Mobile; }
    bool EmailHot() const { return HotPart == RowPart::Email; }
    bool SMSHot() const { return HotPart == RowPart::SMS; }
    bool AddFriendHot() const { return HotPart == RowPart::AddFriend; }
    bool Selected = false;

    int GetIndex() const;
    bool GetSelected() const { return Selected; }
    void MoveToTop();
    void Repaint();

private:
    friend class TZamtrelContacterListView;
    bool FlashInSight() const override { return OnScreen(); }
    void FlashRepaint() override { Repaint(); }
    bool OnScreen() const;
    QRect ScreenRect() const; // the row in the viewport while it is in sight, else null

    // What the row was last sorted and counted by: the view's index, refreshed from the record on every change.
    ContactState m_seenState = ContactState::Offline;
    int m_weight = 0;
    bool m_hasCaption = false;
    std::optional<QCollatorSortKey> m_sortKey;
};

} // namespace zam
