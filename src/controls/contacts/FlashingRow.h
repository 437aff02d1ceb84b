#pragma once

#include "controls/contacts/ContactViewBase.h"
#include "controls/contacts/RowFlash.h"

#include <array>
#include <memory>

namespace zam {

// What a row of either view holds besides its key: the caption's flash colour, the head image's flash frame with
// the two flashes that move them, and the hint texts of its head image and buttons.
class FlashingRow
{
public:
    TColor CaptionColor = CaptionFlash::NoFlashColor; // $FFFFFF: none
    int FlashFrame = 0;                               // 0 no image flash, else 1..3
    bool FlashBlink = false;                          // the image blinks (on) or shakes (off)

    void StartFlashImage(bool Blink);
    void StopFlashImage();
    bool CaptionFlashing() const { return m_captionFlash && m_captionFlash->Running(); }
    bool ImageFlashing() const { return m_imageFlash && m_imageFlash->Running(); }
    CaptionFlash *CaptionFlashThread() const { return m_captionFlash.get(); }
    ImageFlash *ImageFlashThread() const { return m_imageFlash.get(); }
    // The hint text of a head image or button (HeadImage to SNS); empty for other parts and until one is set.
    QString PartHint(RowPart part) const;
    void SetPartHint(RowPart part, const QString &hint);

protected:
    FlashingRow() = default;
    virtual ~FlashingRow();
    FlashingRow(const FlashingRow &) = delete;
    FlashingRow &operator=(const FlashingRow &) = delete;

    void StartFlashCaption();
    void StopFlashCaption();
    // Flash steps land only while the row is in sight; the end of a flash always lands, so no row stays coloured
    // or displaced.
    virtual bool FlashInSight() const { return true; }
    virtual void FlashRepaint() = 0;

private:
    std::unique_ptr<CaptionFlash> m_captionFlash;
    std::unique_ptr<ImageFlash> m_imageFlash;
    // Rows seldom carry hints of their own, and the organisation's trees have a row per person: the texts take room
    // only once one is set.
    std::unique_ptr<std::array<QString, 8>> m_hints;
};

} // namespace zam
