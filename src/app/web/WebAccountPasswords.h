#pragma once

// The web-tab account passwords in the web-panel file: kept in the desktop keyring (or the owner-only key file when
// no keyring answers); the file holds only the store's text. Passwords that older versions wrote in clear are still
// read, and the caller saves the file again so they move into the store.

#include "app/services/MainRecords.h"

#include <memory>
#include <vector>

namespace zam::settings {
class SavedPasswordStore;
}

namespace zam::app::web {

class WebAccountPasswords
{
public:
    // Without a store the program's saved-password store is used.
    explicit WebAccountPasswords(std::shared_ptr<zam::settings::SavedPasswordStore> store = {});

    // The panels as they are to be written: each password replaced by the store's text (empty when the store could
    // not keep it: a password is never written in clear).
    std::vector<TWebPanel> ForFile(const std::vector<TWebPanel> &panels);
    // The panels as read: the store's texts turned back into passwords. True when a password was found in clear
    // (the file is to be written again).
    bool FromFile(std::vector<TWebPanel> &panels);

    static bool IsStoredText(const QString &text);

private:
    zam::settings::SavedPasswordStore &store();
    std::shared_ptr<zam::settings::SavedPasswordStore> m_store;
};

} // namespace zam::app::web
