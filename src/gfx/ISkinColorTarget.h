#pragma once

#include "gfx/TColor.h"

#include <QObject>

namespace zam {

// What a window or control offers to follow the user's skin colour. Forms pass the colour to each of their
// controls directly; qobject_cast<ISkinColorTarget *> finds it on any QObject that declares it.
class ISkinColorTarget
{
public:
    virtual ~ISkinColorTarget() = default;
    virtual void ChangeSkinColor(TColor Color) = 0;
};

} // namespace zam

Q_DECLARE_INTERFACE(zam::ISkinColorTarget, "{CB440044-CA3F-42AD-B699-AA4A45501039}")
