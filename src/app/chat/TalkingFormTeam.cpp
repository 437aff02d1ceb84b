// The team window's team bar: placed in the side panel instead of the plain member list, its commands in the tool
// bar; and the window's end as a team window when the own user quit or disbanded the team.
#include "app/chat/TalkingForm.h"

#include "app/chat/ChatLogging.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace zam::app {

void TTalkingForm::PlaceTeamBar(QWidget *bar, const QList<QAction *> &commands)
{
    // The bar replaces the plain notice and member lines, whenever the window reloads its team.
    for (QWidget *plain :
         {static_cast<QWidget *>(m_sideTitle), static_cast<QWidget *>(m_sideText),
          static_cast<QWidget *>(m_memberCount), static_cast<QWidget *>(m_members), static_cast<QWidget *>(m_teamDisk)})
        plain->hide();
    if (!bar || bar == m_teamBar)
        return;
    delete m_teamBar;
    m_teamBar = bar;
    auto *side = qobject_cast<QBoxLayout *>(m_sidePanel->layout());
    if (side) {
        // The bar takes the height the trailing stretch had.
        if (side->count() > 0 && side->itemAt(side->count() - 1)->spacerItem())
            delete side->takeAt(side->count() - 1);
        side->addWidget(bar, 1);
    }
    auto *tools = qobject_cast<QBoxLayout *>(m_teamDisk->parentWidget()->layout());
    int at = tools ? tools->indexOf(m_teamDisk) + 1 : -1;
    for (QAction *command : commands) {
        auto *button = new QToolButton(m_teamDisk->parentWidget());
        button->setDefaultAction(command);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setObjectName(QStringLiteral("spb") + command->objectName().mid(3));
        // A command the bar hides (disband for a member) takes its button with it.
        connect(command, &QAction::changed, button, [button, command] { button->setVisible(command->isVisible()); });
        button->setVisible(command->isVisible());
        if (tools)
            tools->insertWidget(at++, button);
    }
    bar->show();
}

void TTalkingForm::EndTeam()
{
    qCInfo(lcChat) << "team window of" << m_teamId << "ends";
    // No team question on the way out: the request went already.
    m_isTeam = false;
    close();
}

} // namespace zam::app
