#pragma once

// The start window of the import: organisation users picked by the user, or contacts from a file. The picker of
// organisation users lives with the people dialogs; the program hands it in as PickOrganisationUsers.

#include "app/addressbook/AddressBookModel.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace zam::app {

class TImportGuideFrom : public QWidget
{
    Q_OBJECT
public:
    explicit TImportGuideFrom(QWidget *parent = nullptr);

    std::function<void()> OnImportFromVek;      // organisation users
    std::function<void()> OnImportFromAddrbook; // an address-book or contact file

    void bmpBtImoortFromVekClick();
    void bmpBtImportFromAddrbookClick();
    // The organisation entry is shown only when the program can pick organisation users.
    void SetOrganisationImportAvailable(bool available);

    QPushButton *bmpBtImoortFromVek = nullptr, *bmpBtImportFromAddrbook = nullptr;
};

} // namespace zam::app
