#pragma once

#include "gfx/TColor.h"

#include <QImage>

namespace zam {

// The 18 pictures of a skinned scroll bar (six pieces in three states) and the tree's grip. They belong to the
// owning view, which recolours them with the skin.
struct ScrollBarPictures
{
    enum State { Normal = 0, Hover = 1, Down = 2 };
    enum Piece { TopButton = 0, BottomButton, ThumbTop, ThumbMiddle, ThumbBottom, Background, PieceCount };

    QImage Pictures[PieceCount][3];
    QImage Grip; // ScrollBarButtonPicture

    QImage &at(Piece piece, State state) { return Pictures[piece][state]; }
    const QImage &at(Piece piece, State state) const { return Pictures[piece][state]; }

    void Colorize(TColor SkinColor);
};

} // namespace zam
