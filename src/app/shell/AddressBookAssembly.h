#pragma once

// The address book's place in the program: its work-area tab (the book over its bar of group and contact buttons).

#include "app/addressbook/AddressBookModel.h"

#include <vector>

class QWidget;

namespace zam::app {

class AddressBookPage;
class IContactsClient;

// The address book's tab: the book's tree over its bar of group and contact buttons.
QWidget *AddressBookSheet(AddressBookPage *page, QWidget *parent);

} // namespace zam::app
