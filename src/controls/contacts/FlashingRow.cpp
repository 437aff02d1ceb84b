#include "controls/contacts/FlashingRow.h"

namespace zam {

FlashingRow::~FlashingRow() = default;

void FlashingRow::StartFlashImage(bool Blink)
{
    FlashBlink = Blink;
    if (!m_imageFlash) {
        m_imageFlash = std::make_unique<ImageFlash>([this](int frame) {
            if (frame == 0 || FlashInSight()) {
                FlashFrame = frame;
                FlashRepaint();
            }
        });
    }
    m_imageFlash->Start();
}

void FlashingRow::StopFlashImage()
{
    if (m_imageFlash)
        m_imageFlash->Stop();
}

void FlashingRow::StartFlashCaption()
{
    if (!m_captionFlash) {
        m_captionFlash = std::make_unique<CaptionFlash>([this](TColor color) {
            if (color == CaptionFlash::NoFlashColor || FlashInSight()) {
                CaptionColor = color;
                FlashRepaint();
            }
        });
    }
    m_captionFlash->Start();
}

void FlashingRow::StopFlashCaption()
{
    if (m_captionFlash)
        m_captionFlash->Stop();
}

QString FlashingRow::PartHint(RowPart part) const
{
    switch (part) {
    case RowPart::HeadImage:
        return HeadImageHint;
    case RowPart::Camera:
        return CameraHint;
    case RowPart::Tel:
        return TelephoneHint;
    case RowPart::Mobile:
        return MobilePhoneHint;
    case RowPart::Email:
        return EmailHint;
    case RowPart::SMS:
        return SMSHint;
    case RowPart::AddFriend:
        return AddFriendHint;
    case RowPart::SNS:
        return SNSHint;
    default:
        return {};
    }
}

} // namespace zam
