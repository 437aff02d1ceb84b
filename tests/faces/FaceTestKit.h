#pragma once

// What the face tests share: the one fake of the face store, picture files made on the spot, and the artefacts folder.

#include "app/chat/faces/FaceStore.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace zam::test {

// The program's face list in memory: Write keeps the default faces and takes the rest, as the real store does.
struct FakeFaceStore : app::faces::IFaceStore
{
    app::faces::TFaceBook book;
    int writes = 0;
    app::faces::TFaceBook Read() const override { return book; }
    void Write(const app::faces::TFaceBook &b) override
    {
        app::faces::TFaceBook next = b;
        next.DefaultFaceCount = book.DefaultFaceCount;
        for (int i = 0; i < book.DefaultFaceCount && i < next.Faces.size(); ++i)
            next.Faces[i] = book.Faces[i];
        book = next;
        ++writes;
    }
};

// A picture of the given size and colour written in the given format ("png", "jpeg", "bmp", "gif"); a few lines in
// it make files of one colour differ from files of another. Returns the path.
QString WritePicture(const QString &path, int w, int h, QColor colour, const char *format);
// The folder for screenshots (created), under the build folder.
QString FacesArtifacts();

} // namespace zam::test
