#pragma once

#include "controls/contacts/Pacer.h"
#include "gfx/TColor.h"

#include <functional>

namespace zam {

// The caption blink of a contact that came online: six colours, three rounds, one step every 400 ms; afterwards
// the caption is back to its own colour (ShowColor receives NoFlashColor).
class CaptionFlash
{
public:
    static constexpr TColor NoFlashColor = 0x00FFFFFF;
    static constexpr int StepMs = 400;
    static constexpr int Rounds = 3;

    // ShowColor sets the row's caption colour and repaints it; the owner skips it for rows out of sight.
    explicit CaptionFlash(std::function<void(TColor)> ShowColor);
    ~CaptionFlash();

    void Start(); // does nothing while running
    void Stop();  // the caption gets its own colour back
    bool Running() const { return m_pacer.isActive(); }
    int Step() const { return m_step; }
    Pacer &Clock() { return m_pacer; }

    // The six colours in order (TColor values: yellow, lime, fuchsia, aqua, blue, red).
    static TColor StepColor(int step);

private:
    void Tick();
    std::function<void(TColor)> m_show;
    Pacer m_pacer;
    int m_step = 0; // steps done
};

// The moving head image of a row with something waiting: frames 2, 3, 2, 1, 2, 3 ... every 300 ms until stopped;
// frame 0 is the resting image.
class ImageFlash
{
public:
    static constexpr int FrameMs = 300;

    explicit ImageFlash(std::function<void(int)> ShowFrame);
    ~ImageFlash();

    void Start();
    void Stop(); // back to frame 0
    bool Running() const { return m_pacer.isActive(); }
    int Frame() const { return m_frame; }
    Pacer &Clock() { return m_pacer; }

private:
    void Tick();
    std::function<void(int)> m_show;
    Pacer m_pacer;
    int m_frame = 1;
    int m_direction = 0;
};

// Where a flashing head image is drawn: with Blink it is hidden on odd frames, else it shakes by a pixel.
// Returns false when the image is not drawn in this frame.
bool FlashImageOffset(int FlashFrame, bool FlashBlink, int &dx, int &dy);

} // namespace zam
