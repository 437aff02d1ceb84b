#pragma once

#include "controls/contacts/ContacterListItem.h"

#include <QCollator>

#include <functional>
#include <vector>

namespace zam {

enum TZamtrelContacterListItemIconButtonType { ltCamera, ltTel, ltMobile, ltEmail, ltSMS, ltHeadImage, ltAddFriend };

using TZamtrelContacterListItemNotifyEvent = std::function<void(TZamtrelContacterListItem *Item)>;
using TZamtrelContacterListItemIconButtonEvent = std::function<void(
    QObject *Sender, TZamtrelContacterListItem *Item, TZamtrelContacterListItemIconButtonType IconButtonType)>;
using TZamtrelContacterListItemShowHintEvent =
    std::function<void(QObject *Sender, TZamtrelContacterListItem *Item, QString &HintStr)>;
// The local files dropped on the view.
using TZamtrelContacterListViewDropFilesEvent = std::function<void(QObject *Sender, const QStringList &Files)>;
using TMouseEvent =
    std::function<void(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;

// The view's rows by index; strings are login names, objects the rows.
class TZamtrelContacterListItems
{
public:
    explicit TZamtrelContacterListItems(TZamtrelContacterListView *view)
        : m_view(view)
    {
    }
    int Add(const QString &LoginName); // the new row's index after sorting
    int Insert(int Index, const QString &S);
    TZamtrelContacterListItem *Objects(int i) const;
    QString Strings(int i) const;
    void Delete(int i);
    void Clear();
    int IndexOf(const QString &LoginName) const; // letter case ignored
    void Move(int From, int To);
    int Count() const;
    // Many rows at once: Add only appends, EndUpdate sorts once.
    void BeginUpdate();
    void EndUpdate();

private:
    TZamtrelContacterListView *m_view;
};

// The contact list: the user's contacts (or any flat list of users) with head images, state icons, captions and
// icon buttons, kept in order of state and name, with hover, pressed buttons, flashing and a description hint.
// Rows are drawn by the view itself; the user data comes from the source (SetSource), and the shell calls
// ContactChanged when a user's record changed.
class TZamtrelContacterListView : public ContactViewBase
{
    Q_OBJECT

public:
    explicit TZamtrelContacterListView(QWidget *parent = nullptr);
    ~TZamtrelContacterListView() override;

    TZamtrelContacterListItems Items{this};

    // Re-reads a user's record: sorts, counts, fires OnItemOnline/Offline, flashes and repaints its row.
    void ContactChanged(const QString &LoginName);
    TZamtrelContacterListItem *FindItem(const QString &LoginName) const;

    TZamtrelContacterListItemStyle Style() const { return m_style; }
    void SetStyle(TZamtrelContacterListItemStyle style);
    int ItemHeight() const { return m_style == lsBigHeadImage || m_style == lsMiddleHeadImage ? 35 : 27; }
    bool AdjustPosition = true;
    bool ShowHint = true;
    int OnlineCount = 0;
    // Head images for rows without their own, and their offline forms.
    QImage DefaultPictureBig, DefaultPictureMiddle, DefaultPictureSmall;
    QImage DefaultPictureBigOffline, DefaultPictureMiddleOffline, DefaultPictureSmallOffline;
    // Names are ordered like the user's language expects; Chinese by default.
    void SetSortLocale(const QLocale &locale);

    int GetSelCount() const;
    void RefreshView() override;
    // The keyboard's row: made current and the only one selected, scrolled into view; -1 when there is none.
    void SetCurrentRow(int index) { MoveCurrent(index, {}); }
    int CurrentRow() const { return m_current; }

    // Row geometry: the hit rectangles of row index (relative to the row), as drawing lays them out.
    RowRects ItemRects(int index) const;
    int ItemAt(const QPoint &viewportPos) const; // -1 over no row or a row whose user is gone
    QRect ItemRect(int index) const;             // in viewport coordinates
    bool LeftButtonDown() const { return m_leftDown; }

    TZamtrelContacterListItemNotifyEvent OnSelectItemChanged, OnItemClick, OnItemDoubleClick, OnItemMouseEnter,
        OnItemMouseLeave, OnItemFlashCaption, OnItemOnline, OnItemOffline, OnHeadImageMouseEnter, OnHeadImageMouseLeave;
    TZamtrelContacterListItemIconButtonEvent OnItemIconButtonClick, OnItemIconButtonDblClick;
    TZamtrelContacterListItemShowHintEvent OnItemShowHint;
    TZamtrelContacterListViewDropFilesEvent OnDropFiles;
    TMouseEvent OnItemMouseDown, OnItemMouseUp;

    // The hint text for a row and part, before OnItemShowHint (empty: none).
    QString HintText(const TZamtrelContacterListItem *item, RowPart part) const;

protected:
    int ScrollRowCount() const override { return int(m_rows.size()); }
    int ScrollItemHeight() const override { return ItemHeight(); }
    void ShowPendingHint() override;
    void FilesDropped(const QStringList &files) override;
    bool WantsFileDrops() const override { return bool(OnDropFiles); }
    void ReloadRecords() override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    friend class TZamtrelContacterListItems;
    friend class TZamtrelContacterListItem;

    void Refresh(TZamtrelContacterListItem *item);
    void AdjustItemPosition(TZamtrelContacterListItem *item);
    void UpdateSortKey(TZamtrelContacterListItem *item, const ContactRecord *rec);
    bool SortsBefore(const TZamtrelContacterListItem *a, const TZamtrelContacterListItem *b) const;
    void SortAll();
    int IndexOfItem(const TZamtrelContacterListItem *item) const;
    void RemoveAt(int index);
    void RowsChanged();

    void PaintRow(QPainter &p, int index, const QRect &area);
    RowRects LayoutRow(const TZamtrelContacterListItem &item, const ContactRecord &rec, int width,
                       bool onlySwitchedOn = true) const;
    void SetHot(int index, RowPart part);
    void ClearHot();
    void SelectOnly(int index);
    void MoveCurrent(int index, Qt::KeyboardModifiers mods);

    TZamtrelContacterListItemStyle m_style = lsMiddleHeadImage;
    std::vector<std::unique_ptr<TZamtrelContacterListItem>> m_rows;
    QMultiHash<QString, TZamtrelContacterListItem *> m_byLogin; // lower-case login name
    quint64 m_removals = 0; // rows removed so far: tells whether a handler may have removed the row at hand
    QCollator m_collator;
    int m_updating = 0;
    bool m_leftDown = false;
    int m_hotRow = -1;
    int m_pressRow = -1;
    int m_current = -1, m_anchor = -1;
};

} // namespace zam
