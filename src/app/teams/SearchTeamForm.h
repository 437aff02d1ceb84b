#pragma once

// The team search window ("查找 / 添加群组"): a keyword goes out as "group.search"; the service's answer fills the
// result list through ShowSearchResult; "加入群组" opens the join request for the chosen team.

#include "app/teams/TeamsServices.h"
#include "client/group/GroupServices.h"
#include "controls/skin/ZamtrelSkinForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

namespace zam::app::teams {

class TSearchTeamForm : public TZamtrelSkinForm, public ISearchTeamForm
{
    Q_OBJECT
public:
    explicit TSearchTeamForm(const TeamsEnv &env, QWidget *parent = nullptr);
    ~TSearchTeamForm() override;

    void ShowSearchResult(const std::vector<TSearchTeamRecord> &Records) override;
    void Search();
    void JoinTeam();

    QLineEdit *edKeyword = nullptr;
    QRadioButton *rbByTeamIntro = nullptr, *rbByTeamID = nullptr, *rbByTeamCaption = nullptr,
                 *rbByTeamCreater = nullptr;
    QCheckBox *cbExactSearch = nullptr;
    QPushButton *btSearch = nullptr, *btClose = nullptr, *btPrev = nullptr, *btJoinTeam = nullptr, *btClose2 = nullptr;
    QStackedWidget *PageControl = nullptr;
    QLabel *lbResultInfo = nullptr;
    QTreeWidget *lvSearchResult = nullptr;

    void ChangeSkinColor(TColor Color) override;

private:
    void kindChanged();

    TeamsEnv m_env;
};

} // namespace zam::app::teams
