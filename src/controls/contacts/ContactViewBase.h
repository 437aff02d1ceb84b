#pragma once

#include "base/Logging.h"
#include "base/MainThread.h"
#include "controls/contacts/ContactSource.h"
#include "controls/contacts/Pacer.h"
#include "controls/scrollbar/ScrollBarPictures.h"
#include "gfx/ISkinColorTarget.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

#include <exception>

namespace zam {

class RowHintWindow;
class TSkinScrollBar;

enum TZamtrelContacterListItemStyle { lsBigHeadImage, lsMiddleHeadImage, lsSmallHeadImage, lsNoHeadImage };
enum TZamtrelContacterListItemCaptionStyle { csDisplayName, csLoginName, csDisplayNameAndLoginName };

// The parts of a row the pointer can be over.
enum class RowPart { None, HeadImage, Camera, Tel, Mobile, Email, SMS, AddFriend, SNS, Caption, Check, Expand };

// Hit rectangles of one row, relative to the row's top-left corner; empty when the row has no such part.
struct RowRects
{
    QRect HeadImageRect, CameraRect, TelephoneRect, MobilePhoneRect, EmailRect, SMSRect, CaptionRect, AddFriendRect;
    QRect SNSRect, CheckRect, ButtonRect;
    QRect &rectOf(RowPart part);
    QRect rectOf(RowPart part) const { return const_cast<RowRects *>(this)->rectOf(part); }
};

// Which part of the row a press or the pointer is on: head image, the buttons, then the caption, first hit wins.
RowPart HitRowPart(const RowRects &rects, const QPoint &inRow, bool withCaption = true);

// Calls a view event when one is assigned; a handler that throws is logged and does not reach the event loop.
template <typename Handler, typename... Args> void FireViewEvent(const Handler &handler, Args &&...args)
{
    if (!handler)
        return;
    Q_ASSERT(isMainThread());
    const Handler call = handler; // the handler may replace itself
    try {
        call(std::forward<Args>(args)...);
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "contact view event handler failed:" << e.what();
    } catch (...) {
        qCWarning(lcUi) << "contact view event handler failed";
    }
}

// What the contact list and the organisation tree share: the skin's colours and pictures, the button switches, the
// skinned scroll bar beside the rows, the description hint and the source of the records they show. Rows scroll by
// whole rows: the (hidden) vertical QScrollBar's value is the first visible row.
class ContactViewBase : public QAbstractScrollArea, public ISkinColorTarget
{
    Q_OBJECT
    Q_INTERFACES(zam::ISkinColorTarget)

public:
    // treeBar: the tree's variant of the scroll bar (grip, direct thumb, faster repeat).
    ContactViewBase(bool treeBar, QWidget *parent);
    ~ContactViewBase() override;

    void SetSource(IContactSource *source);
    IContactSource *Source() const { return m_source; }

    // Colours of the selection frame and of the frame around head images; the button frames.
    TColor SelectedItemBorderColor = 0x00C08040, SelectedItemBorderInnerColor = 0x00FFF4E8;
    TColor SelectedItemBackColor = 0x00F8DCC0, HeadImageBorderColor = 0x00B0A090, HeadImageBackColor = 0x00FFFFFF;
    TColor FrameFlatColor = 0x00FFFFFF, FrameLightColor = 0x00C0C0C0, FrameDarkColor = clSystemColor | 21u;
    // Kept and recoloured with the skin; rows are drawn without it.
    QImage SelectedItemBackgroud;
    // State icons: 9 px for the small rows, 11 px (...Big) for the large ones.
    QImage LeavePicture, BusyPicture, MutePicture, LeavePictureBig, BusyPictureBig, MutePictureBig;
    // 16 px icon buttons.
    QImage CameraIcon, TelephoneIcon, MobilePhoneIcon, EmailIcon, SMSIcon, AddFriendIcon;
    ScrollBarPictures ScrollPictures;
    bool ShowHeadImageButton = false, ShowTelButton = true, ShowMobileButton = true, ShowCameraButton = true;
    bool ShowEmailButton = true, ShowSMSButton = true, ShowAddFriendButton = false;
    bool FlashCaptionOnOnline = false;

    TZamtrelContacterListItemCaptionStyle CaptionStyle() const { return m_captionStyle; }
    void SetCaptionStyle(TZamtrelContacterListItemCaptionStyle style);

    TSkinScrollBar *ScrollBar() const { return m_bar; }
    Pacer &HintTimer() { return m_hintTimer; }
    RowHintWindow *HintWindow() const { return m_hintWindow; }
    int HintIndex() const { return m_hintIndex; }

    // Recolours the colours and pictures with the skin colour and lays the bar out again.
    void ChangeSkinColor(TColor Color) override;
    // Lays the rows and the bar out again and repaints; after changing a display option.
    virtual void RefreshView();
    void UpdateScrollBar();

    int GetTopIndex() const;
    void SetTopIndex(int index);

protected:
    // Rows the bar scrolls through and their height.
    virtual int ScrollRowCount() const = 0;
    virtual int ScrollItemHeight() const = 0;
    // The hint for HintIndex, or nothing when the pointer left it.
    virtual void ShowPendingHint() = 0;
    virtual void ColorizeExtraPictures(TColor Color) { Q_UNUSED(Color); }
    // The source changed: every row reads its record again.
    virtual void ReloadRecords() = 0;

    void ArmHint(int index);
    void HideHint();
    void ShowHintText(const QString &text, int rowTop, int rowHeight);
    void SyncScrollRange();

    // Drawing shared by both views (row coordinates: rect is the row's area in the viewport).
    void DrawRowFrames(QPainter &p, const QRect &area, bool selected, bool hot) const;
    // The head picture a row shows: its own, or the default; for offline rows grey or the offline default.
    static QImage HeadImageFor(const QImage &own, const QImage &fallback, const QImage &offlineFallback, bool offline);
    void DrawHeadBox(QPainter &p, const QRect &frameBox, const QRect &imageBox, const QImage &image, bool frame,
                     TColor framePen) const;
    void DrawButtonFrame(QPainter &p, const QRect &rect, bool sunken) const;
    QImage StateIcon(ContactState state, bool big) const;
    QString CaptionText(const QString &loginName, const QString &caption, bool withLoginName) const;
    static QString StateText(const ContactRecord &rec);
    // The login name shown in hints: after its first "-".
    static QString HintLoginName(const QString &loginName);

    void resizeEvent(QResizeEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    virtual void FilesDropped(const QStringList &files) = 0;
    // Files are taken only while someone listens for them.
    virtual bool WantsFileDrops() const = 0;

    IContactSource *m_source = nullptr;
    TZamtrelContacterListItemCaptionStyle m_captionStyle = csDisplayName;
    TSkinScrollBar *m_bar = nullptr;
    Pacer m_hintTimer;
    RowHintWindow *m_hintWindow = nullptr;
    int m_hintIndex = -1;
    QPoint m_lastPointer; // viewport coordinates of the last mouse move
};

} // namespace zam
