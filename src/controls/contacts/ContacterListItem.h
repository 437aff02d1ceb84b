#pragma once

#include "controls/contacts/ContactViewBase.h"
#include "controls/contacts/RowFlash.h"

#include <QCollatorSortKey>
#include <QVariant>

#include <memory>
#include <optional>

namespace zam {

class TZamtrelContacterListView;

// One row of the contact list. It refers to its user by login name and reads what it shows from the view's source
// (Caption(), LoginState() ...); what it keeps is the row's own state: sorting, flashing, hover, hints and the
// owner's Data.
class TZamtrelContacterListItem
{
public:
    TZamtrelContacterListItem(const QString &LoginName, TZamtrelContacterListView *View);
    ~TZamtrelContacterListItem();
    TZamtrelContacterListItem(const TZamtrelContacterListItem &) = delete;
    TZamtrelContacterListItem &operator=(const TZamtrelContacterListItem &) = delete;

    TZamtrelContacterListView *const View;
    const QString LoginName;
    bool Placed = false;                              // sorted at least once
    TColor CaptionColor = CaptionFlash::NoFlashColor; // flash colour of the caption; $FFFFFF none
    int FlashFrame = 0;                               // 0 no image flash, else 1..3
    bool FlashBlink = false;                          // the image blinks (on) or shakes (off)
    QString DrawnText;                                // the texts last drawn, joined
    int ShowDetails = 1;
    bool Hot = false;
    RowPart HotPart = RowPart::None; // at most one part of the row is hot
    QString HintLine, HeadImageHint, CameraHint, TelephoneHint, MobilePhoneHint, EmailHint, SMSHint, AddFriendHint;
    QVariant Data; // the owner's; the view never looks at it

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
    void StartFlashImage(bool Blink);
    void StopFlashImage();
    bool CaptionFlashing() const { return m_captionFlash && m_captionFlash->Running(); }
    bool ImageFlashing() const { return m_imageFlash && m_imageFlash->Running(); }
    CaptionFlash *CaptionFlashThread() const { return m_captionFlash.get(); }
    ImageFlash *ImageFlashThread() const { return m_imageFlash.get(); }

private:
    friend class TZamtrelContacterListView;
    void StartFlashCaption();
    void StopFlashCaption();
    bool OnScreen() const;
    QRect ScreenRect() const; // the row in the viewport while it is in sight, else null

    // What the row was last sorted and counted by: the view's index, refreshed from the record on every change.
    ContactState m_seenState = ContactState::Offline;
    int m_weight = 0;
    bool m_hasCaption = false;
    std::optional<QCollatorSortKey> m_sortKey;
    std::unique_ptr<CaptionFlash> m_captionFlash;
    std::unique_ptr<ImageFlash> m_imageFlash;
};

} // namespace zam
