#pragma once

// The add, modify and move dialogs of the user's own faces. Each works on the face list through the store: the add
// dialog imports picture files (FaceImport.h), the modify dialog changes one face's shortcut and name, the move dialog
// picks the category the manager files faces under. Each tells its end through `finished(bool ok)` and frees itself.

#include "app/chat/faces/FaceImport.h"
#include "app/chat/faces/FaceStore.h"
#include "app/chat/faces/FaceWindows.h"
#include "app/services/UserNotices.h"
#include "controls/skin/ZamtrelSkinForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zam::app::faces {

// The category choice of the add and move dialogs: the user's categories with "未分组表情" first when missing.
QStringList CategoryChoices(const TFaceBook &book);

class TAddFaceForm : public TZamtrelSkinForm
{
    Q_OBJECT

public:
    TAddFaceForm(IFaceStore &store, IUserNotices &notices, QString myFacesFolder, const TFaceWindowLook &look = {},
                 QWidget *parent = nullptr);

    // As the browse button does with the files chosen.
    void SetFiles(const QStringList &files);
    void SetPresetCategory(const QString &category);
    void SetShortCut(const QString &text);
    void SetFaceName(const QString &text);
    void SetCategory(const QString &text);
    void SetAutoShortCut(bool on);
    void SetAutoName(bool on);
    // The OK button: true when the dialog ended with OK.
    bool Ok();

    // One entry per chosen file after OK; an entry is empty when that file was not imported.
    const QList<TNewFace> &Results() const { return m_results; }
    QString FilesText() const;
    QString FaceNameText() const;
    QString ShortCutText() const;
    bool OkEnabled() const;
    bool MultiOptionsShown() const;

signals:
    void finished(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void browse();
    void fillCategories();

    IFaceStore &m_store;
    IUserNotices &m_notices;
    QString m_myFaces;
    QStringList m_files;
    QString m_presetCategory;
    QList<TNewFace> m_results;
    bool m_ended = false;
    QLineEdit *edFileNames = nullptr;
    QLineEdit *edShortCut = nullptr;
    QLineEdit *edName = nullptr;
    QComboBox *cbCategory = nullptr;
    QCheckBox *cbAutoShortCut = nullptr;
    QCheckBox *cbAutoName = nullptr;
    QLabel *lblState = nullptr;
    QPushButton *btOK = nullptr;
};

class TModifyFaceForm : public TZamtrelSkinForm
{
    Q_OBJECT

public:
    TModifyFaceForm(IFaceStore &store, IUserNotices &notices, int faceIndex, const TFaceWindowLook &look = {},
                    QWidget *parent = nullptr);
    void SetShortCut(const QString &text);
    void SetFaceName(const QString &text);
    bool Ok();

signals:
    void finished(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    IFaceStore &m_store;
    IUserNotices &m_notices;
    int m_index;
    bool m_ended = false;
    QLineEdit *edShortCut = nullptr;
    QLineEdit *edName = nullptr;
};

class TMoveFaceForm : public TZamtrelSkinForm
{
    Q_OBJECT

public:
    TMoveFaceForm(IFaceStore &store, const QString &presetCategory, const TFaceWindowLook &look = {},
                  QWidget *parent = nullptr);
    void SetTarget(const QString &text);
    QString Target() const;
    void Ok();

signals:
    // ok with the chosen text (untrimmed; the manager trims it).
    void finished(bool ok, const QString &target);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_ended = false;
    QComboBox *cbCategory = nullptr;
};

} // namespace zam::app::faces
