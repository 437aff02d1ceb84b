/*
 * Puts the address book page and a row of buttons into one new widget. The page is reparented to
 * that sheet, so Qt deletes it together with the sheet. Clicks go straight to the page's own
 * methods, and nothing here keeps state.
 */
#include "app/shell/AddressBookAssembly.h"

#include "app/addressbook/AddressBookPage.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

// The address book's tab: the book's tree over its bar of group and contact buttons.
QWidget *AddressBookSheet(AddressBookPage *page, QWidget *parent)
{
    auto *sheet = new QWidget(parent);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    page->setParent(sheet);
    // The stretch of 1 gives the page all spare height; the bar keeps its own.
    layout->addWidget(page, 1);
    auto *bar = new QWidget(sheet);
    bar->setObjectName(QStringLiteral("pnlAddrBkStateBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    const auto button = [&](const char *name, const QString &text, void (AddressBookPage::*click)()) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAutoRaise(true);
        // With the page as receiver, Qt drops the connection when the page is destroyed.
        QObject::connect(b, &QToolButton::clicked, page, click);
        row->addWidget(b);
    };
    button("spbAddGroup", QStringLiteral("新建组"), &AddressBookPage::miAddGroupClick);
    button("spbAddGroupUser", QStringLiteral("新增联系人"), &AddressBookPage::miAddGroupUserClick);
    button("spbImportGroupUser", QStringLiteral("导入联系人"), &AddressBookPage::spbImportGroupUserClick);
    button("spbExportGroupUser", QStringLiteral("导出联系人"), &AddressBookPage::spbExportGroupUserClick);
    row->addStretch(1);
    layout->addWidget(bar);
    return sheet;
}

} // namespace zam::app
