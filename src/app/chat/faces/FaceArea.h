#pragma once

// The own faces, the paste into the chat input and the screen capture: the area's front door.
//
// - The face list belongs to the program (its input configuration). This area reads and writes it as one value,
//   TFaceBook, through IFaceStore (FaceStore.h); every rule that changes it is a function in FaceBook.h, and the
//   picture files with their 19 x 19 and 92 x 92 companions are made by FacePictures.h and FaceImport.h.
// - Windows: the picker (SelFaceForm.h), the manager (CustomFacesManagerForm.h) and the add, modify and move dialogs
//   (FaceDialogs.h). TFaceArea below keeps one of each and opens them; the program makes one TFaceArea.
// - The chat input calls TChatPaste (ChatPaste.h) before its own paste, and InsertPictureFile (InputPictures.h) for
//   every picture file it takes in; pictures are checked there (decodable, within 500KB) and refused with a message.
//   Web pictures are looked up on the disk and in the browser cache (BrowserCache.h, libPellocart.so), never fetched.
// - The screen capture (CopyScreenForm.h) freezes the desktop and runs the selection machine of SnapRect.h.
// Everything runs on the main thread; nothing here talks to the client or the network.
//
// TFaceArea: the assembly creates it after the face list is loaded and calls it from the chat windows (face button,
// "add to my faces"), the main window (manager command, skin colour, the face list reloaded at login) and the
// automation's add-face request.

#include "app/chat/faces/FaceStore.h"
#include "app/chat/faces/FaceWindows.h"
#include "app/chat/faces/SelFaceForm.h"
#include "app/services/UserNotices.h"

#include <QObject>
#include <QPointer>

namespace zam::app::faces {

class TAddFaceForm;
class TCustomFacesManagerForm;

class TFaceArea : public QObject
{
    Q_OBJECT

public:
    TFaceArea(IFaceStore &store, IUserNotices &notices, TFaceFolders folders, AskText ask,
              std::function<TFaceWindowLook()> look, QObject *parent = nullptr);
    ~TFaceArea() override;

    // The picker under a chat window's face button; the picked face (file, index in the face list) goes to target.
    TSelFaceForm *ShowPicker(const QPoint &globalPos, TSelFaceForm::FacePicked target);
    // The manager; showing it drops the picker, which is built again with the changed faces at its next use.
    TCustomFacesManagerForm *ShowManager();
    // The add dialog, preset with one file (and a name and shortcut when given): the chat view's "add to my faces"
    // and the automation's add-face request.
    TAddFaceForm *ShowAddFace(const QString &fileName = {}, const QString &name = {}, const QString &shortCut = {});

    // The face list changed outside this area (loaded at login): the picker rebuilds.
    void FacesReloaded();
    // A new skin colour for the picker (the dialogs take the look when they open).
    void SetUIColor(TColor color);

    TSelFaceForm *Picker() const { return m_picker; }
    TCustomFacesManagerForm *Manager() const { return m_manager; }

signals:
    // After every change this area wrote to the face list.
    void facesChanged();

private:
    IFaceStore &m_store;
    IUserNotices &m_notices;
    TFaceFolders m_folders;
    AskText m_ask;
    std::function<TFaceWindowLook()> m_look;
    QPointer<TSelFaceForm> m_picker;
    QPointer<TCustomFacesManagerForm> m_manager;
    QPointer<TAddFaceForm> m_add;
};

} // namespace zam::app::faces
