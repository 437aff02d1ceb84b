#include "app/dialogs/sms/SmsRecipientPicker.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::sms {

namespace {

const QString kSearchHint = QStringLiteral("查找联系人...");

QTreeWidgetItem *contactItem(QTreeWidgetItem *parent, QTreeWidget *tree, const SmsContact &u, int index, bool ticked)
{
    const QString text = u.DisplayName() + (u.Mobile.isEmpty() ? QString() : QStringLiteral("  ") + u.Mobile);
    auto *item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tree, {text});
    item->setData(0, Qt::UserRole, index);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    if (u.Mobile.trimmed().isEmpty())
        item->setForeground(0, QColor(0x99, 0x99, 0x99));
    return item;
}

} // namespace

SmsRecipientPicker::SmsRecipientPicker(ISmsClient &client, const QList<SmsContact> &preselected, QWidget *parent)
    : QDialog(parent)
    , m_client(client)
{
    setWindowTitle(QStringLiteral("选择联系人"));
    resize(352, 416);
    QSet<QString> chosen;
    for (const SmsContact &u : preselected)
        if (!u.Mobile.trimmed().isEmpty())
            chosen.insert(u.Mobile.trimmed());

    auto *pages = new QTabWidget(this);
    auto addPage = [&](const QString &title) {
        auto *tree = new QTreeWidget(pages);
        tree->setHeaderHidden(true);
        pages->addTab(tree, title);
        m_trees << tree;
        return tree;
    };
    auto add = [&](QTreeWidget *tree, QTreeWidgetItem *parent, const SmsContact &u, bool tickable) {
        m_contacts << u;
        return contactItem(parent, tree, u, int(m_contacts.size() - 1),
                           tickable && chosen.contains(u.Mobile.trimmed()));
    };

    QTreeWidget *org = addPage(QStringLiteral("单位"));
    for (const SmsContact &u : client.Organisation())
        add(org, nullptr, u, true);
    QTreeWidget *friends = addPage(QStringLiteral("好友"));
    for (const SmsContact &u : client.Friends())
        add(friends, nullptr, u, true);
    // Team members come unticked: a team is a way to find people, not a choice already made.
    QTreeWidget *teams = addPage(QStringLiteral("群组"));
    for (const SmsTeam &t : client.Teams()) {
        auto *team = new QTreeWidgetItem(teams, {t.Name});
        for (const QString &login : t.Members)
            if (!login.trimmed().isEmpty())
                if (auto u = client.User(login.trimmed()))
                    add(teams, team, *u, false);
        team->setExpanded(true);
    }

    // The directory's user search, on the second page; found people come unticked.
    auto *directory = new QWidget(pages);
    auto *directoryLayout = new QVBoxLayout(directory);
    directoryLayout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(directory);
    m_search->setObjectName(QStringLiteral("edtSearchMoreUser"));
    m_search->setPlaceholderText(kSearchHint);
    auto *found = new QTreeWidget(directory);
    found->setObjectName(QStringLiteral("SearchTree"));
    found->setHeaderHidden(true);
    directoryLayout->addWidget(m_search);
    directoryLayout->addWidget(found, 1);
    pages->insertTab(1, directory, QStringLiteral("全市"));
    m_trees << found;
    connect(m_search, &QLineEdit::textChanged, this, &SmsRecipientPicker::search);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addWidget(new QLabel(QStringLiteral("没有手机号码的用户，将不会被添加"), this));
    layout->addWidget(buttons);
    // The keyboard starts in the organisation: arrows move, space ticks, Enter confirms.
    org->setFocus();
}

SmsRecipientPicker::~SmsRecipientPicker() { m_client.EndSearch(); }

void SmsRecipientPicker::search()
{
    const QString keyword = m_search->text().trimmed();
    if (keyword.isEmpty() || keyword == kSearchHint)
        return;
    QPointer<SmsRecipientPicker> self(this);
    m_client.SearchDirectory(keyword, [self](const QList<SmsContact> &found) {
        if (self)
            self->showSearchResults(found);
    });
}

void SmsRecipientPicker::showSearchResults(const QList<SmsContact> &found)
{
    QTreeWidget *tree = m_trees.value(3);
    tree->clear();
    QSet<QString> listed;
    for (const SmsContact &u : found) {
        if (listed.contains(u.LoginName))
            continue;
        listed.insert(u.LoginName);
        m_contacts << u;
        contactItem(nullptr, tree, u, int(m_contacts.size() - 1), false);
    }
}

QList<SmsContact> SmsRecipientPicker::SelectedMobiles() const
{
    QList<SmsContact> out;
    QSet<QString> numbers;
    for (QTreeWidget *tree : m_trees) {
        for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::Checked); *it; ++it) {
            const QVariant index = (*it)->data(0, Qt::UserRole);
            if (!index.isValid())
                continue;
            const SmsContact &u = m_contacts.at(index.toInt());
            const QString number = u.Mobile.trimmed();
            if (number.isEmpty() || numbers.contains(number))
                continue;
            numbers.insert(number);
            out << u;
        }
    }
    return out;
}

std::optional<QList<SmsContact>> SmsRecipientPicker::Pick(ISmsClient &client, QWidget *parent,
                                                           const QList<SmsContact> &current)
{
    SmsRecipientPicker picker(client, current, parent);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker.SelectedMobiles();
}

} // namespace zam::app::sms
