#include "app/chat/faces/FaceWindows.h"

#include "controls/skin/ZamtrelSkinForm.h"

namespace zam::app::faces {

void ApplyFaceWindowLook(TZamtrelSkinForm &form, const TFaceWindowLook &look)
{
    form.SetSizeable(false);
    if (!look.SkinName.isEmpty()) {
        try {
            form.SetSkin(look.SkinName);
        } catch (...) {
            // A broken skin folder leaves the look the window already has.
        }
    }
    if (look.SkinColor != clNone)
        form.ChangeSkinColor(look.SkinColor);
}

} // namespace zam::app::faces
