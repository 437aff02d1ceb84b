/*
 * Builds each face window when it is first asked for and reuses it until it is gone, because a
 * QPointer turns null once its window is deleted. Changes reported by the manager or the add
 * dialog leave through facesChanged(), which the constructor also connects to FacesReloaded(), so
 * a picker that exists refills too. The look function is asked again for each new window.
 */
#include "app/chat/faces/FaceArea.h"

#include "app/chat/faces/CustomFacesManagerForm.h"
#include "app/chat/faces/FaceDialogs.h"

namespace zam::app::faces {

TFaceArea::TFaceArea(IFaceStore &store, IUserNotices &notices, TFaceFolders folders, AskText ask,
                     std::function<TFaceWindowLook()> look, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_notices(notices)
    , m_folders(std::move(folders))
    , m_ask(std::move(ask))
    , m_look(std::move(look))
{
    connect(this, &TFaceArea::facesChanged, this, &TFaceArea::FacesReloaded);
}

// The windows are not given this object as parent, so they are deleted here; a null QPointer makes
// its delete do nothing.
TFaceArea::~TFaceArea()
{
    delete m_picker;
    delete m_manager;
    delete m_add;
}

TSelFaceForm *TFaceArea::ShowPicker(const QPoint &globalPos, TSelFaceForm::FacePicked target)
{
    if (!m_picker) {
        m_picker = new TSelFaceForm(m_store, [this] { ShowManager(); });
        const TFaceWindowLook look = m_look ? m_look() : TFaceWindowLook{};
        if (look.SkinColor != clNone)
            m_picker->SetUIColor(look.SkinColor);
    }
    // One picker serves every caller, so the target is replaced at each opening; otherwise a pick
    // would go to the previous caller.
    m_picker->SetTarget(std::move(target));
    m_picker->Popup(globalPos);
    return m_picker;
}

TCustomFacesManagerForm *TFaceArea::ShowManager()
{
    // The picker's own button may be what asked: it goes once that click is over, and the next use builds a new one.
    if (m_picker) {
        m_picker->hide();
        m_picker->deleteLater();
        m_picker = nullptr;
    }
    if (!m_manager) {
        m_manager =
            new TCustomFacesManagerForm(m_store, m_notices, m_folders, m_ask, m_look ? m_look() : TFaceWindowLook{});
        connect(m_manager, &TCustomFacesManagerForm::facesChanged, this, &TFaceArea::facesChanged);
    }
    m_manager->show();
    m_manager->raise();
    m_manager->activateWindow();
    return m_manager;
}

TAddFaceForm *TFaceArea::ShowAddFace(const QString &fileName, const QString &name, const QString &shortCut)
{
    if (!m_add) {
        m_add = new TAddFaceForm(m_store, m_notices, m_folders.MyFaces, m_look ? m_look() : TFaceWindowLook{});
        // A dialog that ends with false wrote nothing, so nothing is announced.
        connect(m_add, &TAddFaceForm::finished, this, [this](bool ok) {
            if (ok)
                emit facesChanged();
        });
    }
    if (!fileName.isEmpty()) {
        // The file goes first: SetFiles() fills name and shortcut from it and would overwrite the
        // values passed in.
        m_add->SetFiles({fileName});
        if (!name.isEmpty())
            m_add->SetFaceName(name);
        if (!shortCut.isEmpty())
            m_add->SetShortCut(shortCut);
    }
    m_add->show();
    m_add->raise();
    m_add->activateWindow();
    return m_add;
}

void TFaceArea::FacesReloaded()
{
    if (m_picker)
        m_picker->ReloadCategories();
}

void TFaceArea::SetUIColor(TColor color)
{
    if (m_picker)
        m_picker->SetUIColor(color);
}

} // namespace zam::app::faces
