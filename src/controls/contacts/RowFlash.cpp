/*
 * Drives two animations from their pacers: a caption colour cycle that ends by itself and an image
 * frame cycle that runs until stopped. Start() resets the state, starts the pacer and takes the
 * first step at once; Stop() reports the resting value through the same callback as the steps.
 */
#include "controls/contacts/RowFlash.h"

namespace zam {

CaptionFlash::CaptionFlash(std::function<void(TColor)> ShowColor)
    : m_show(std::move(ShowColor))
{
    m_pacer.OnTick = [this] { Tick(); };
}

CaptionFlash::~CaptionFlash() = default;

TColor CaptionFlash::StepColor(int step)
{
    static constexpr TColor colors[6] = {0x0000FFFF, 0x0000FF00, 0x00FF00FF, 0x00FFFF00, 0x00FF0000, 0x000000FF};
    // The second modulo keeps negative steps in range: step -1 gives index 5, step 7 gives 1.
    return colors[((step % 6) + 6) % 6];
}

void CaptionFlash::Start()
{
    if (Running())
        return;
    m_step = 0;
    m_pacer.start(StepMs);
    Tick(); // the first colour shows at once
}

void CaptionFlash::Stop()
{
    if (!Running())
        return;
    m_pacer.stop();
    m_show(NoFlashColor);
}

void CaptionFlash::Tick()
{
    // Steps 0 to 17 show colours; the tick that finds 18 stops, about 7200 ms after the start, so
    // the last colour also gets its 400 ms.
    if (m_step >= 6 * Rounds) {
        Stop();
        return;
    }
    m_show(StepColor(m_step));
    ++m_step;
}

ImageFlash::ImageFlash(std::function<void(int)> ShowFrame)
    : m_show(std::move(ShowFrame))
{
    m_pacer.OnTick = [this] { Tick(); };
}

ImageFlash::~ImageFlash() = default;

void ImageFlash::Start()
{
    if (Running())
        return;
    // Tick() moves on before showing, so starting from 1 makes 2 the first visible frame.
    m_frame = 1;
    m_direction = 0;
    m_pacer.start(FrameMs);
    Tick();
}

void ImageFlash::Stop()
{
    if (!Running())
        return;
    m_pacer.stop();
    m_frame = 0;
    m_show(0);
}

void ImageFlash::Tick()
{
    if (m_frame == 3)
        m_direction = -1;
    else if (m_frame == 1)
        m_direction = 1;
    m_frame += m_direction;
    m_show(m_frame);
}

bool FlashImageOffset(int FlashFrame, bool FlashBlink, int &dx, int &dy)
{
    dx = dy = 0;
    if (FlashFrame == 0)
        return true;
    if (FlashBlink)
        return FlashFrame % 2 == 0;
    switch (FlashFrame) {
    case 1:
        dx = -1, dy = 1;
        break;
    case 2:
        dy = -1;
        break;
    case 3:
        dx = 1, dy = 1;
        break;
    default:
        break;
    }
    return true;
}

} // namespace zam
