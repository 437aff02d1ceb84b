#pragma once

// What the address-book area needs from outside: the protocol client's address-book requests and lists, and the
// questions it asks the user (input box, the group and contact dialogs, file choosers, the import wizard). The
// program gives the real ones (AddressBookClientAdapter, DialogAddressBookPrompts); tests give fakes.

#include "app/addressbook/AddressBookModel.h"

#include <QStringList>

#include <vector>

namespace zam::app {

class IAddressBookClient
{
public:
    virtual ~IAddressBookClient() = default;
    virtual bool Online() const = 0;
    virtual QString OwnLogin() const = 0;
    virtual int ContactLimit() const = 0;
    virtual void SendGetAddrBookGroups() = 0;
    virtual void SendGetAddrBookUsers(const QString &groupIds) = 0;
    virtual void SendManageAddrBook(int operation, int target, const QString &text) = 0;
    // The client's lists as they are after an answer.
    virtual std::vector<AbGroup> Groups() const = 0;
    virtual std::vector<AbContact> Contacts() const = 0;
    virtual uint32_t Ticks() const = 0;
};

class NullAddressBookClient : public IAddressBookClient
{
public:
    bool Online() const override { return false; }
    QString OwnLogin() const override { return {}; }
    int ContactLimit() const override { return 0; }
    void SendGetAddrBookGroups() override {}
    void SendGetAddrBookUsers(const QString &) override {}
    void SendManageAddrBook(int, int, const QString &) override {}
    std::vector<AbGroup> Groups() const override { return {}; }
    std::vector<AbContact> Contacts() const override { return {}; }
    uint32_t Ticks() const override { return 0; }
};

class IAddressBookPrompts
{
public:
    virtual ~IAddressBookPrompts() = default;
    // False when cancelled.
    virtual bool InputBox(const QString &caption, const QString &prompt, QString &value, int maxLength) = 0;
    // The chosen parent path + "\n" + the trimmed name, or empty when cancelled.
    virtual QString AddGroupDialog(const QString &caption, const QString &defaultPath, const QStringList &paths) = 0;
    // True on OK with a name; the contact gets the typed values and the group path chosen.
    virtual bool ContactDialog(const QString &caption, AbContact &contact, QString &groupPath, const QStringList &paths,
                               bool groupFixed) = 0;
    virtual QString SaveFileName(const QString &title, const QString &defaultName, const QString &filter) = 0;
};

} // namespace zam::app
