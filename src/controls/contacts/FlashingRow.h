#pragma once

#include "controls/contacts/ContactViewBase.h"
#include "controls/contacts/RowFlash.h"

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
    bool CaptionFlashing() const;
    bool ImageFlashing() const;
    CaptionFlash *CaptionFlashThread() const;
    ImageFlash *ImageFlashThread() const;
    // The hint text of a head image or button (HeadImage to SNS); empty for other parts and until one is set.
    QString PartHint(RowPart part) const;
    void SetPartHint(RowPart part, const QString &hint);

protected:
    FlashingRow();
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
    // The flashes and the hints, made when a row first flashes or gets a hint: the organisation's trees have a row per
    // person, and few of them ever flash or carry hints of their own.
    struct Extras;
    Extras &extras();
    std::unique_ptr<Extras> m_extras;
};

} // namespace zam
