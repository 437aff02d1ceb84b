#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace zam {
class TZamtrelContacterListView;
}

namespace zam::app {

class IContactsClient;

// The search box of the more-users page: every change sends a user search to the server whose organisation the page
// shows, and the answer fills a list that floats below the box (a waiting text until it comes).
class MoreUserSearch : public QObject
{
    Q_OBJECT
public:
    // panel holds view and hint; server: the address of the server the page shows.
    MoreUserSearch(IContactsClient &client, QLineEdit *box, QWidget *panel, TZamtrelContacterListView *view,
                   QLabel *hint, std::function<QString()> server, QObject *parent = nullptr);

    // The box gets its hint text again (the panel closes).
    void Reset();
    void ResultArrived();
    QString Keyword() const { return m_keyword; }

private:
    void textChanged();
    bool eventFilter(QObject *watched, QEvent *event) override;

    IContactsClient &m_client;
    QLineEdit *m_box;
    QWidget *m_panel;
    TZamtrelContacterListView *m_view;
    QLabel *m_hint;
    std::function<QString()> m_server;
    QString m_keyword;
};

// The waiting and the empty texts of the result panel.
QString MoreUserSearchWaitingText();
QString MoreUserSearchEmptyText();

} // namespace zam::app
