/*
 * Swaps web-tab passwords between clear text in memory and the store's text for the file, ForFile
 * on the way out and FromFile on the way in. Both skip empty passwords and reach the store through
 * store(), which fetches the program's own on first use if none was given.
 */
#include "app/web/WebAccountPasswords.h"

#include "base/Logging.h"
#include "client/settings/SavedPasswordStore.h"

namespace zam::app::web {

using zam::settings::FilePasswordStore;
using zam::settings::KeyringPasswordStore;
using zam::settings::SavedPasswordStore;

WebAccountPasswords::WebAccountPasswords(std::shared_ptr<SavedPasswordStore> store)
    : m_store(std::move(store))
{
}

SavedPasswordStore &WebAccountPasswords::store()
{
    if (!m_store)
        m_store = zam::settings::savedPasswordStore();
    return *m_store;
}

bool WebAccountPasswords::IsStoredText(const QString &text)
{
    return KeyringPasswordStore::isKeyringText(text) || FilePasswordStore::isFileText(text);
}

std::vector<TWebPanel> WebAccountPasswords::ForFile(const std::vector<TWebPanel> &panels)
{
    // Works on a copy, so the caller's panels keep their readable passwords.
    std::vector<TWebPanel> out = panels;
    for (TWebPanel &p : out) {
        for (TWebTabAcount &a : p.Accounts) {
            if (a.Password.isEmpty())
                continue;
            // One keyring entry per tab and account name.
            const QString key = QStringLiteral("webtab:%1:%2").arg(p.ID, a.LoginName);
            // The same panel ID and login name give the same key on each save, for example
            // "webtab:7:jo".
            const std::optional<QString> stored = store().protect(key, a.Password);
            if (!stored)
                qCWarning(lcApp) << "a web-tab password could not be kept safely:" << store().lastError();
            a.Password = stored.value_or(QString());
        }
    }
    return out;
}

bool WebAccountPasswords::FromFile(std::vector<TWebPanel> &panels)
{
    bool plain = false;
    for (TWebPanel &p : panels) {
        for (TWebTabAcount &a : p.Accounts) {
            if (a.Password.isEmpty())
                continue;
            if (!IsStoredText(a.Password)) {
                plain = true; // an older file: kept as read, moved on the next save
                continue;
            }
            const zam::settings::SavedPasswordResult r = store().reveal(a.Password);
            if (!r.ok())
                qCWarning(lcApp) << "a web-tab password could not be read:" << r.error;
            // A failed reveal leaves an empty password, so the store's text is not mistaken for
            // one. The return value does not report this.
            a.Password = r.ok() ? r.password : QString();
        }
    }
    return plain;
}

} // namespace zam::app::web
