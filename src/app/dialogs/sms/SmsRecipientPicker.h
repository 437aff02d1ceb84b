#pragma once

#include "app/dialogs/sms/SmsServices.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QTreeWidget;

namespace zam::app::sms {

// The modal picker of SMS recipients: the organisation, the friends and the teams, each a tree with check boxes.
// People already chosen come ticked (by mobile number); OK gives the ticked people, each mobile number once.
class SmsRecipientPicker : public QDialog
{
    Q_OBJECT
public:
    SmsRecipientPicker(ISmsClient &client, const QList<SmsContact> &preselected, QWidget *parent = nullptr);
    ~SmsRecipientPicker() override;

    QList<SmsContact> SelectedMobiles() const;
    // 0 organisation, 1 friends, 2 teams, 3 directory search results.
    QTreeWidget *Tree(int page) const { return m_trees.value(page); }
    QLineEdit *SearchLine() const { return m_search; }

    // The window's default opener for SMSForm.
    static std::optional<QList<SmsContact>> Pick(ISmsClient &client, QWidget *parent,
                                                 const QList<SmsContact> &current);

private:
    void search();
    void showSearchResults(const QList<SmsContact> &found);

    ISmsClient &m_client;
    QLineEdit *m_search = nullptr;
    QList<QTreeWidget *> m_trees;
    QList<SmsContact> m_contacts;
};

} // namespace zam::app::sms
