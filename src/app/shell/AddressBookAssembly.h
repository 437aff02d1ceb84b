#pragma once

// The address book's place in the program: its work-area tab (the book over its bar of group and contact buttons) and
// the people picker its organisation import asks.

#include "app/addressbook/AddressBookModel.h"

#include <vector>

class QWidget;

namespace zam::app {

class AddressBookPage;
class IContactsClient;

// The address book's tab: the book's tree over its bar of group and contact buttons.
QWidget *AddressBookSheet(AddressBookPage *page, QWidget *parent);
// The people picker, modal, for the address book's organisation import: the ticked users with their phones and mail.
std::vector<AddressBookModel::KnownUser> PickOrganisationUsers(IContactsClient &contacts, QWidget *owner);

} // namespace zam::app
