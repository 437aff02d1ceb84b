#pragma once

// The options dialog's store over what keeps each value: the client's settings and server link, the protocol parts
// (watchword, extended information, offline reply, system-message delivery), the shared options store and its files,
// and the main window's hot keys; the web-tab page goes to the main window's web panels once ConnectOptionsWebTabs
// (OptionsWebTabs.h) gave it them, and lists nothing before.

#include "app/dialogs/options/OptionsServices.h"

#include <functional>
#include <optional>

class TZamtrelClient;
class TZamtrelProtocolParts;

namespace zam::app {

class TOptionsStore;
struct HotKeyTexts;

class OptionsStoreAdapter : public options::IOptionsStore
{
public:
    struct Hooks
    {
        // Registers the two global hot keys again and writes their file (the main window's slots).
        std::function<void(const HotKeyTexts &texts)> RegisterHotKeys;
        // The two hot-key texts as registered now.
        std::function<HotKeyTexts()> HotKeys;
        // The main window's toggles of page 9.
        std::function<void(bool)> SetAutoHideMainForm;
        std::function<void()> ToggleAlwaysOnTop;
        // Page 10: the main window's web tabs as working copies, and their replacement by the saved copies (accounts
        // sent, file written, panels rebuilt). Unset: the page lists nothing and saves nothing.
        std::function<std::vector<options::WebTab>()> WebTabs;
        std::function<void(const std::vector<options::WebTab> &)> SaveWebTabs;
        // The accounts dialog for a tab's copy: its new accounts when the list changed, else nullopt.
        std::function<std::optional<std::vector<options::WebTabAccount>>(QWidget *, const options::WebTab &)>
            EditWebTabAccounts;
    };

    OptionsStoreAdapter(TZamtrelClient &client, TZamtrelProtocolParts &parts, TOptionsStore &store, Hooks hooks);

    bool Online() const override;
    options::PersonalValues LoadPersonal() override;
    void UploadHeadImage(const QString &jpegFile) override;
    void ResetHeadImage() override;
    void ChangeWatchword(const QString &displayName, const QString &signature) override;
    void SavePersonalStates(const options::PersonalStates &states) override;
    void RequestOwnExInformation() override;
    options::PersonalCardValues LoadPersonalCard() override;
    void SavePersonalCard(const options::PersonalCardValues &values) override;
    options::GeneralValues LoadGeneral() override;
    void SaveGeneral(const options::GeneralValues &values) override;
    options::HintAndSoundValues LoadHintAndSound() override;
    void SaveHintAndSound(const options::HintAndSoundValues &values) override;
    options::FileTransferValues LoadFileTransfer() override;
    void SaveFileTransfer(const options::FileTransferValues &values) override;
    bool LoadAutoUpdate() override;
    void SaveAutoUpdate(bool autoUpdate) override;
    options::SafetyValues LoadSafety() override;
    void SaveSafety(const options::SafetyValues &values) override;
    options::ConnectionValues LoadConnection() override;
    void SaveConnection(const options::ConnectionValues &values) override;
    options::HotKeyValues LoadHotKeys() override;
    void SaveHotKeys(const options::HotKeyValues &values) override;
    options::WindowValues LoadWindow() override;
    void SetAutoHideMainForm(bool autoHide) override;
    void ToggleAlwaysOnTop() override;
    void SaveAutoShowRequestMessage(bool autoShow) override;
    void SetMiniPageSet(bool show, bool everyLogin) override;
    std::vector<options::WebTab> LoadWebTabs() override;
    void SaveWebTabs(const std::vector<options::WebTab> &tabs) override;
    // The web-tab hooks, set once the main window's web side stands.
    void SetWebTabHooks(Hooks webTabs);
    std::optional<std::vector<options::WebTabAccount>> EditWebTabAccounts(QWidget *parent, const options::WebTab &tab);
    options::AutoResponseValues LoadAutoResponse() override;
    void SaveAutoResponse(const QStringList &texts, bool active, const QString &text) override;
    std::vector<options::SysMsgInterface> LoadSysMsgInterfaces() override;
    void SendContactOptions(const options::SysMsgInterface &entry) override;

private:
    TZamtrelClient &m_client;
    TZamtrelProtocolParts &m_parts;
    TOptionsStore &m_store;
    Hooks m_hooks;
};

} // namespace zam::app
