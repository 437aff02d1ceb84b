/*
 * Keeps a row's flash and hint state and gives each flash a callback that writes the new value
 * into the row and asks for a repaint. Flashes and hints share one heap block, which is allocated
 * by the first flash start or the first non-empty hint; queries and stops only look at it and
 * never create it. A flash object, once made, is kept and restarted. The callbacks capture the
 * row's address, so the row must stay where it was built.
 */
#include "controls/contacts/FlashingRow.h"

#include <array>

namespace zam {

struct FlashingRow::Extras
{
    std::unique_ptr<CaptionFlash> captionFlash;
    std::unique_ptr<ImageFlash> imageFlash;
    std::array<QString, 8> hints; // HeadImage to SNS
};

// Constructor and destructor are defined here because destroying the unique_ptr needs the complete
// Extras type, which the header only declares.
FlashingRow::FlashingRow() = default;
FlashingRow::~FlashingRow() = default;

FlashingRow::Extras &FlashingRow::extras()
{
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

bool FlashingRow::CaptionFlashing() const
{
    return m_extras && m_extras->captionFlash && m_extras->captionFlash->Running();
}

bool FlashingRow::ImageFlashing() const
{
    return m_extras && m_extras->imageFlash && m_extras->imageFlash->Running();
}

CaptionFlash *FlashingRow::CaptionFlashThread() const
{
    return m_extras ? m_extras->captionFlash.get() : nullptr;
}

ImageFlash *FlashingRow::ImageFlashThread() const
{
    return m_extras ? m_extras->imageFlash.get() : nullptr;
}

void FlashingRow::StartFlashImage(bool Blink)
{
    // Set before Start(), which does nothing while a flash runs: a second call can still switch a
    // running flash between blinking and shaking.
    FlashBlink = Blink;
    std::unique_ptr<ImageFlash> &flash = extras().imageFlash;
    if (!flash) {
        flash = std::make_unique<ImageFlash>([this](int frame) {
            if (frame == 0 || FlashInSight()) {
                FlashFrame = frame;
                FlashRepaint();
            }
        });
    }
    flash->Start();
}

void FlashingRow::StopFlashImage()
{
    if (ImageFlash *flash = ImageFlashThread())
        flash->Stop();
}

void FlashingRow::StartFlashCaption()
{
    std::unique_ptr<CaptionFlash> &flash = extras().captionFlash;
    if (!flash) {
        flash = std::make_unique<CaptionFlash>([this](TColor color) {
            if (color == CaptionFlash::NoFlashColor || FlashInSight()) {
                CaptionColor = color;
                FlashRepaint();
            }
        });
    }
    flash->Start();
}

void FlashingRow::StopFlashCaption()
{
    if (CaptionFlash *flash = CaptionFlashThread())
        flash->Stop();
}

namespace {

// The slot of a part's hint; -1 for parts without one.
int hintSlotOfPart(RowPart part)
{
    // HeadImage maps to slot 0 and each later part to its distance from it; SNS must stay within
    // the 8 entries of the hints array.
    const int slot = int(part) - int(RowPart::HeadImage);
    return part >= RowPart::HeadImage && part <= RowPart::SNS ? slot : -1;
}

} // namespace

QString FlashingRow::PartHint(RowPart part) const
{
    const int slot = hintSlotOfPart(part);
    return slot >= 0 && m_extras ? m_extras->hints[size_t(slot)] : QString();
}

void FlashingRow::SetPartHint(RowPart part, const QString &hint)
{
    const int slot = hintSlotOfPart(part);
    // Clearing a hint on a row without extras would store nothing new, so it allocates nothing.
    if (slot < 0 || (!m_extras && hint.isEmpty()))
        return;
    extras().hints[size_t(slot)] = hint;
}

} // namespace zam
