#pragma once

// What this area needs of the program to keep the faces: where the pictures lie, and the face list read and written
// as one value. The program's face list stays with its owner (the input configuration); the store reads it afresh for
// every operation and writes it back at once, so no window keeps a copy that can go stale.

#include "app/chat/faces/FaceBook.h"

namespace zam::app::faces {

struct TFaceFolders
{
    QString MyFaces;       // the user's own faces, with a trailing separator
    QString ReceivedFaces; // pictures received, pasted and captured, with a trailing separator
};

class IFaceStore
{
public:
    virtual ~IFaceStore() = default;
    virtual TFaceBook Read() const = 0;
    // Replaces the custom faces and categories with the book's (the default faces are the program's and stay) and
    // saves the user's file.
    virtual void Write(const TFaceBook &book) = 0;
};

// No faces and nowhere to keep them: windows built with it show empty lists.
class NullFaceStore : public IFaceStore
{
public:
    TFaceBook Read() const override { return {}; }
    void Write(const TFaceBook &) override {}
};

} // namespace zam::app::faces
