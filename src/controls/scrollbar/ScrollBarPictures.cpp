/*
 * Passes the piece pictures in their states and the grip to ColorizeBitmap with one shared colour.
 */
#include "controls/scrollbar/ScrollBarPictures.h"

#include "gfx/SkinColor.h"

namespace zam {

void ScrollBarPictures::Colorize(TColor SkinColor)
{
    for (auto &piece : Pictures)
        for (QImage &img : piece)
            ColorizeBitmap(img, SkinColor);
    ColorizeBitmap(Grip, SkinColor);
}

} // namespace zam
