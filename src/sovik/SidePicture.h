#pragma once

#include <QPixmap>
#include <QSize>

namespace zam::sovik {

// The wizard's side picture: a blue band with a camera, a speaker and a microphone, drawn at the given size.
QPixmap DrawSidePicture(const QSize &size);

} // namespace zam::sovik
