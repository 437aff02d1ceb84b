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

void TZamtrelContacterListItem::StartFlashImage(bool Blink)
{
    FlashBlink = Blink;
    if (!m_imageFlash) {
        m_imageFlash = std::make_unique<ImageFlash>([this](int frame) {
            // Frames advance off screen too; only the end always lands, so no row stays displaced.
            if (frame == 0 || OnScreen()) {
                FlashFrame = frame;
                Repaint();
            }
        });
    }
    m_imageFlash->Start();
}

void TZamtrelContacterListItem::StopFlashImage()
{
    if (m_imageFlash)
        m_imageFlash->Stop();
}

void TZamtrelContacterListItem::StartFlashCaption()
{
    if (!m_captionFlash) {
        m_captionFlash = std::make_unique<CaptionFlash>([this](TColor color) {
            if (color == CaptionFlash::NoFlashColor || OnScreen()) {
                CaptionColor = color;
                Repaint();
            }
        });
    }
    m_captionFlash->Start();
}

void TZamtrelContacterListItem::StopFlashCaption()
{
    if (m_captionFlash)
        m_captionFlash->Stop();
}

} // namespace zam
