#pragma once

// The team details window ("群组详细资料"): one team's information and members. Managers and the creator edit; every
// change goes to the group service as an event, and the window shows the team record only as the service's answers
// left it (the assembly reloads it through TTeamOptionsWindows::Refresh).

#include "app/teams/TeamsServices.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QPointer>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zam::app::teams {

class TTeamOptionsForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    TTeamOptionsForm(const TeamsEnv &env, const QString &teamId, QWidget *parent = nullptr);
    ~TTeamOptionsForm() override;

    QString TeamID() const { return m_teamId; }
    // Shows the team as the group client holds it now; a team it no longer holds disables both pages.
    void LoadTeam();
    // A user's record changed: its row shows the new caption and state.
    void UpdateMember(const QString &login);
    bool IsManager() const;
    // The logins of the rows, top to bottom.
    QStringList RowLogins() const;
    bool RowIsManager(int row) const;
    ITeamUserPicker *Picker() const { return m_picker.get(); }

    // Commands, as the buttons run them.
    void SelectPage(int index);
    void TogglePicker();
    void RemoveSelectedMember();
    void AddSelectedToManagers();
    void RemoveSelectedFromManagers();
    void ChangeAlias();
    void Save();
    void PickerSelectionChanged();
    void ApplyFilter();
    // The state of "更改别名" for the selected row.
    bool AliasAllowed() const;

    QListWidget *LVOptions = nullptr;
    QLabel *lbOptionIndex = nullptr;
    QStackedWidget *PageControl = nullptr;
    QLineEdit *edTeamCaption = nullptr, *edTeamID = nullptr, *edTeamCreater = nullptr, *Edit1 = nullptr;
    QComboBox *cbValidate = nullptr;
    QPlainTextEdit *mmTeamCallBoard = nullptr, *mmTeamIntro = nullptr;
    QTreeWidget *lvTeamMembers = nullptr;
    QPushButton *btSelMember = nullptr, *btRemoveMember = nullptr, *btAddFriend = nullptr, *btAddToManagers = nullptr,
                *btRemoveFromManagers = nullptr, *btOK = nullptr, *btCancel = nullptr;
    QMenu *PPForChangAlias = nullptr;
    QAction *NChangAlias = nullptr;

    void ChangeSkinColor(TColor Color) override;

protected:
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    const TZamtrelTeamNew *team() const;
    QTreeWidgetItem *addRow(const QString &login, const QString &second, int state, bool manager);
    void fillRowsFromTeam(const QString &filter);
    void updateButtons();
    void setPagesEnabled(bool on);
    void setEditable(bool on);
    void updateMemberCount();
    void closePicker();
    void placePicker();
    void changed();

    TeamsEnv m_env;
    QString m_teamId;
    std::unique_ptr<ITeamUserPicker> m_picker;
    bool m_loading = false;
};

// The open details windows, one per team id. The assembly keeps one for the login.
class TTeamOptionsWindows
{
public:
    explicit TTeamOptionsWindows(const TeamsEnv &env);
    ~TTeamOptionsWindows();

    // Finds or makes the team's window, shows it in front and loads it.
    TTeamOptionsForm *Show(const QString &teamId);
    TTeamOptionsForm *Find(const QString &teamId) const;
    // After the group client changed the team (UpdateWebGroupItem).
    void Refresh(const QString &teamId);
    // A user's caption or state changed.
    void UpdateMember(const QString &login);
    // The team was left or dissolved.
    void Close(const QString &teamId);
    // Logout.
    void CloseAll();
    // The main window's new skin and colour for every open window.
    void SetSkin(const QString &mainSkinName);
    void ChangeColor(TColor color);
    int Count() const { return int(m_windows.size()); }

private:
    TeamsEnv m_env;
    QList<QPointer<TTeamOptionsForm>> m_windows;
};

} // namespace zam::app::teams
