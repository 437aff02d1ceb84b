/*
 * Implements the address book's client interface on top of a TZamtrelClient, so that code written
 * against the interface needs no protocol types.
 */
#pragma once

// The address book over the real protocol client.

#include "app/addressbook/AddressBookServices.h"

// A forward declaration is enough, because the class only holds a reference.
class TZamtrelClient;

namespace zam::app {

class AddressBookClientAdapter : public IAddressBookClient
{
public:
    explicit AddressBookClientAdapter(TZamtrelClient &client)
        : m_client(client)
    {
    }
    bool Online() const override;
    QString OwnLogin() const override;
    int ContactLimit() const override;
    void SendGetAddrBookGroups() override;
    void SendGetAddrBookUsers(const QString &groupIds) override;
    void SendManageAddrBook(int operation, int target, const QString &text) override;
    std::vector<AbGroup> Groups() const override;
    std::vector<AbContact> Contacts() const override;
    uint32_t Ticks() const override;

private:
    // Not owned: the client must outlive this adapter.
    TZamtrelClient &m_client;
};

} // namespace zam::app
