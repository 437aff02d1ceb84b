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

namespace {

// The slot of a part's hint; -1 for parts without one.
int hintSlotOfPart(RowPart part)
{
    const int slot = int(part) - int(RowPart::HeadImage);
    return part >= RowPart::HeadImage && part <= RowPart::SNS ? slot : -1;
}

} // namespace

QString FlashingRow::PartHint(RowPart part) const
{
    const int slot = hintSlotOfPart(part);
    return slot >= 0 && m_hints ? (*m_hints)[size_t(slot)] : QString();
}

void FlashingRow::SetPartHint(RowPart part, const QString &hint)
{
    const int slot = hintSlotOfPart(part);
    if (slot < 0 || (!m_hints && hint.isEmpty()))
        return;
    if (!m_hints)
        m_hints = std::make_unique<std::array<QString, 8>>();
    (*m_hints)[size_t(slot)] = hint;
}

} // namespace zam
