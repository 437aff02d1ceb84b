#pragma once

#include "app/dialogs/sms/SmsServices.h"

#include <QDialog>
#include <QList>

class QTreeWidget;

namespace zam::app::sms {

// The modal picker of SMS recipients: the organisation, the friends and the teams, each a tree with check boxes.
// People already chosen come ticked (by mobile number); OK gives the ticked people, each mobile number once.
class SmsRecipientPicker : public QDialog
{
    Q_OBJECT
public:
    SmsRecipientPicker(ISmsClient &client, const QList<SmsContact> &preselected, QWidget *parent = nullptr);

    QList<SmsContact> SelectedMobiles() const;
    QTreeWidget *Tree(int page) const { return m_trees.value(page); }

    // The window's default opener for SMSForm.
    static std::optional<QList<SmsContact>> Pick(ISmsClient &client, QWidget *parent,
                                                 const QList<SmsContact> &current);

private:
    QList<QTreeWidget *> m_trees;
    QList<SmsContact> m_contacts;
};

} // namespace zam::app::sms
