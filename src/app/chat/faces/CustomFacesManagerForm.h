#pragma once

// The face manager ("管理自定义表情"): the default faces and the user's own faces with their categories. The user adds,
// edits, deletes, orders and regroups faces, and adds, renames, deletes and orders categories; every change is written
// through the store at once and announced with facesChanged().

#include "app/chat/faces/FaceStore.h"
#include "app/chat/faces/FaceWindows.h"
#include "app/services/UserNotices.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QPointer>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace zam::app::faces {

class TAddFaceForm;
class TModifyFaceForm;
class TMoveFaceForm;

class TCustomFacesManagerForm : public TZamtrelSkinForm
{
    Q_OBJECT

public:
    TCustomFacesManagerForm(IFaceStore &store, IUserNotices &notices, TFaceFolders folders, AskText ask,
                            const TFaceWindowLook &look = {}, QWidget *parent = nullptr);
    ~TCustomFacesManagerForm() override;

    // What the user sees, for tests.
    QStringList CategoryNames() const;
    int SelectedCategory() const;
    bool OnCustomPage() const;
    // The rows of the list shown (face indexes into the face list, in row order).
    QList<int> ShownFaces() const;
    QStringList ShownRow(int row) const;
    QString PreviewFile() const { return m_previewFile; }

    void SelectCategory(int row);
    void SelectRows(const QList<int> &rows);
    void ShowDefaultFaces();
    void ShowCustomFaces();
    bool ButtonEnabled(const char *name) const;

    // The buttons.
    void AddFaces();
    void DeleteFaces();
    void ModifyFace();
    void MoveUp();
    void MoveDown();
    void MoveToCategory();
    void AddCategoryAsked();
    void RenameCategoryAsked();
    void DeleteCategoryAsked();
    void MoveCategoryUp();
    void MoveCategoryDown();

    // The dialog each button opened and that is still open.
    TAddFaceForm *AddDialog() const { return m_add; }
    TModifyFaceForm *ModifyDialog() const { return m_modify; }
    TMoveFaceForm *MoveDialog() const { return m_move; }

signals:
    void facesChanged();

private:
    void loadCategories(const QString &keep = {});
    void listCustomFaces();
    void listDefaultFaces();
    void updateButtons();
    void showPreview();
    void write(const TFaceBook &book);
    QString selectedCategoryName() const;
    QList<int> selectedFaces() const;
    QTreeWidget *currentList() const;
    void moveSelected(int delta);
    void moveCategory(int delta);

    IFaceStore &m_store;
    IUserNotices &m_notices;
    TFaceFolders m_folders;
    AskText m_ask;
    TFaceWindowLook m_look;
    int m_listedCategory = -1;
    QString m_previewFile;
    QListWidget *LVCategory = nullptr;
    QTabWidget *PageControl = nullptr;
    QTreeWidget *lvSystemFace = nullptr;
    QTreeWidget *lvMyFace = nullptr;
    QLabel *imgPreview = nullptr;
    QPushButton *btDefaultFaces = nullptr, *btCustomFaces = nullptr, *btAdd = nullptr, *btDel = nullptr,
                *btRename = nullptr, *btUp = nullptr, *btDown = nullptr, *btMove = nullptr, *btAddCategory = nullptr,
                *btModiCategory = nullptr, *btDelCategory = nullptr, *btMoveUP = nullptr, *btMoveDown = nullptr,
                *btOK = nullptr;
    QPointer<TAddFaceForm> m_add;
    QPointer<TModifyFaceForm> m_modify;
    QPointer<TMoveFaceForm> m_move;
};

} // namespace zam::app::faces
