/*
 * Turns typing in a search box into server searches and shows the logins found in a panel under
 * the box. The hint text lives in the box as ordinary text, so the code compares against it to
 * tell an idle box from a keyword. m_keyword links the two halves: textChanged sets it when a
 * search goes out, and ResultArrived ignores answers while it is empty.
 */
#include "app/contacts/MoreUserSearch.h"

#include "app/contacts/ContactFilter.h"
#include "app/contacts/ContactsClient.h"
#include "app/contacts/ContactsLogging.h"
#include "controls/contacts/ContacterListView.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace zam::app {

namespace {

void greyText(QLineEdit *edit, bool grey)
{
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, grey ? QColor(0x80, 0x80, 0x80) : QApplication::palette().color(QPalette::Text));
    edit->setPalette(pal);
}

} // namespace

QString MoreUserSearchWaitingText()
{
    return QStringLiteral("\n\n\n\n\n正在查询,请稍侯。");
}

QString MoreUserSearchEmptyText()
{
    return QStringLiteral("没有找到相关记录");
}

MoreUserSearch::MoreUserSearch(IContactsClient &client, QLineEdit *box, QWidget *panel, TZamtrelContacterListView *view,
                               QLabel *hint, std::function<QString()> server, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_box(box)
    , m_panel(panel)
    , m_view(view)
    , m_hint(hint)
    , m_server(std::move(server))
{
    // The hint is set before textChanged is connected, so the slot does not run for it.
    m_box->setText(FilterHintText());
    greyText(m_box, true);
    m_box->installEventFilter(this);
    m_panel->hide();
    connect(m_box, &QLineEdit::textChanged, this, &MoreUserSearch::textChanged);
}

// Setting the hint runs textChanged, which clears the keyword and hides the panel.
void MoreUserSearch::Reset()
{
    m_box->setText(FilterHintText());
    greyText(m_box, true);
}

void MoreUserSearch::textChanged()
{
    const QString keyword = m_box->text().trimmed();
    // Old results go first, since ResultArrived only adds to the list.
    m_view->Items.Clear();
    if (keyword.isEmpty() || keyword == FilterHintText()) {
        m_keyword.clear();
        m_panel->hide();
        return;
    }
    m_keyword = keyword;
    const QString server = m_server ? m_server() : QString();
    qCInfo(lcContacts) << "user search" << keyword << "on" << server;
    m_client.SendSearchUser(keyword, server);
    m_hint->setText(MoreUserSearchWaitingText());
    m_hint->show();
    m_view->hide();
    // Below the box, as wide as it, down to the foot of the page.
    const QRect r = m_box->geometry();
    const int bottom = m_panel->parentWidget() ? m_panel->parentWidget()->height() : r.bottom() + 200;
    // Box and panel need the same parent for these coordinates to fit. With the box ending at y 29
    // in a parent 400 high, the panel starts at 30 and is 370 high; it never gets less than 60.
    m_panel->setGeometry(r.left(), r.bottom() + 1, r.width(), std::max(60, bottom - r.bottom() - 1));
    m_panel->show();
    m_panel->raise();
}

void MoreUserSearch::ResultArrived()
{
    if (m_keyword.isEmpty())
        return;
    m_view->Items.BeginUpdate();
    // Logins already listed are skipped, so a repeated answer adds no duplicates.
    for (const QString &login : m_client.SearchUserLogins())
        if (!m_view->FindItem(login))
            m_view->Items.Add(login);
    m_view->Items.EndUpdate();
    const bool empty = m_view->Items.Count() == 0;
    m_view->setVisible(!empty);
    m_hint->setText(MoreUserSearchEmptyText());
    m_hint->setVisible(empty);
}

// Removes the hint when the box is entered and puts it back when it is left blank. Both changes
// run textChanged, but neither an empty text nor the hint starts a search.
bool MoreUserSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
            if (m_box->text().trimmed() == FilterHintText())
                m_box->clear();
            greyText(m_box, false);
        } else if (event->type() == QEvent::FocusOut) {
            if (m_box->text().trimmed().isEmpty())
                m_box->setText(FilterHintText());
            greyText(m_box, true);
        }
    }
    // The event is passed on so that the box still handles focus and clicks itself.
    return QObject::eventFilter(watched, event);
}

} // namespace zam::app
