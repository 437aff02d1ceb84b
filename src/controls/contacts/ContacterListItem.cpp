/*
 * Gives a contact row access to its user's data and to its place on screen. The data getters look
 * the user up by login name in the view's source at each call, and fall back to an empty or
 * offline value when there is no source or record. The row stores no index or rectangle: it asks
 * the view for both, and repainting marks that rectangle of the viewport dirty.
 */
#include "controls/contacts/ContacterListItem.h"

#include "controls/contacts/ContacterListView.h"

namespace zam {

TZamtrelContacterListItem::TZamtrelContacterListItem(const QString &LoginName, TZamtrelContacterListView *View)
    : View(View)
    , LoginName(LoginName)
{
}

TZamtrelContacterListItem::~TZamtrelContacterListItem() = default;

bool TZamtrelContacterListItem::Record(ContactRecord &rec) const
{
    return View->Source() && View->Source()->FindContact(LoginName, rec);
}

bool TZamtrelContacterListItem::Exists() const
{
    ContactRecord rec;
    return Record(rec);
}

QString TZamtrelContacterListItem::Caption() const
{
    ContactRecord rec;
    return Record(rec) ? rec.Caption.trimmed() : QString();
}

QString TZamtrelContacterListItem::SubCaption() const
{
    ContactRecord rec;
    return Record(rec) ? rec.SubCaption.trimmed() : QString();
}

ContactState TZamtrelContacterListItem::LoginState() const
{
    ContactRecord rec;
    return Record(rec) ? rec.LoginState : ContactState::Offline;
}

QString TZamtrelContacterListItem::LeaveMessage() const
{
    ContactRecord rec;
    return Record(rec) ? rec.LeaveMessage : QString();
}

QImage TZamtrelContacterListItem::HeadPicture() const
{
    ContactRecord rec;
    return Record(rec) ? rec.HeadPicture : QImage();
}

int TZamtrelContacterListItem::GetIndex() const
{
    return View->IndexOfItem(this);
}

void TZamtrelContacterListItem::MoveToTop()
{
    const int index = GetIndex();
    if (index > 0)
        View->Items.Move(index, 0);
    Repaint();
}

bool TZamtrelContacterListItem::OnScreen() const
{
    return !ScreenRect().isNull();
}

// Null while the view is hidden or the row lies outside the viewport, which lets Repaint and
// OnScreen share one test.
QRect TZamtrelContacterListItem::ScreenRect() const
{
    if (!View->isVisible() || View->height() <= 0)
        return {};
    const QRect r = View->ItemRect(GetIndex());
    return r.bottom() + 1 >= 0 && r.top() <= View->viewport()->height() ? r : QRect();
}

void TZamtrelContacterListItem::Repaint()
{
    const QRect r = ScreenRect();
    if (!r.isNull())
        View->viewport()->update(r);
}

} // namespace zam
