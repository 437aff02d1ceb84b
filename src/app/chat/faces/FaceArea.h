#pragma once

// The one object the program makes for this area: it keeps the face picker, the face manager and the add dialogs
// (one of each at a time) and opens them when asked. The assembly creates it after the face list is loaded and calls
// it from the chat windows (face button, "add to my faces"), the main window (manager command, skin colour, the face
// list reloaded at login) and the automation's add-face request.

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
