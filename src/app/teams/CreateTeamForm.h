/*
 * Declares a window whose state is the current page index, the rows of the member tree and two
 * timers. NextOrOk and Prev move between the pages, MembersChanged is called back by the picker,
 * and ShowCreateResult ends the wait that NextOrOk began.
 */
#pragma once

// The create-team wizard ("创建群"): a name, the members picked with the user picker docked beside it, then
// "group.add"; the service's answer comes back through ShowCreateResult (the group client finds the wizard through
// TTeamDialogs).

#include "app/teams/TeamsServices.h"
#include "client/group/GroupServices.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QTimer>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace zam::app::teams {

class TCreateTeamForm : public TZamtrelSkinForm, public ICreateTeamForm
{
    Q_OBJECT
public:
    // The values are also positions in PageControl and in the caption table, so a new page has to
    // be added at the same place in each.
    enum Page { tsTeamCaption = 0, tsTeamInfo = 1, tsTeamMembers = 2, tsCreatingTeam = 3 };

    explicit TCreateTeamForm(const TeamsEnv &env, QWidget *parent = nullptr);
    ~TCreateTeamForm() override;

    void ShowCreateResult(const QString &Reason, const QString &TeamID, bool Success) override;

    void NextOrOk();
    void Prev();
    void MembersChanged();
    int PageIndex() const;
    QStringList RowLogins() const;
    // Null unless the member page is open and a picker could be created; the form keeps ownership.
    ITeamUserPicker *Picker() const { return m_picker.get(); }

    QLabel *lblState = nullptr, *lblResult = nullptr;
    QStackedWidget *PageControl = nullptr;
    QLineEdit *edTeamCaption = nullptr, *edTeamCreater = nullptr;
    QPlainTextEdit *mmTeamCallBoard = nullptr, *mmTeamIntro = nullptr;
    QComboBox *cbValidate = nullptr;
    QTreeWidget *lvTeamMembers = nullptr;
    QPushButton *btPrev = nullptr, *btNextOrOk = nullptr, *btCancel = nullptr;
    QTimer TimerForShowButtonState;
    QTimer TimerCheckResult;

    void ChangeSkinColor(TColor Color) override;

protected:
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showPage(int index);
    void UpdateWizardPage();
    void addRow(const TeamUser &user);
    void memberCountText();
    void placePicker();

    TeamsEnv m_env;
    std::unique_ptr<ITeamUserPicker> m_picker;
    // The trimmed name as it was sent, kept for the waiting text.
    QString m_sentName;
};

} // namespace zam::app::teams
