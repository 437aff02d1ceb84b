#pragma once

// What the options dialog needs of the rest of the program. IOptionsStore reads and writes the values of each page
// (the client's settings, the main window's option files, the server requests); OptionsHooks are the questions the
// pages ask of the desktop (file and folder choosers, the input box, sounds, the web-tab accounts dialog). The
// program's assembly implements both; NullOptionsStore stands in until it does, and tests use one fake.

#include "app/dialogs/options/OptionsValues.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace zam::app::options {

class IOptionsStore
{
public:
    virtual ~IOptionsStore() = default;

    // The client is logged in and its server link connected: the pages of the user's own settings are live.
    virtual bool Online() const = 0;

    // Page 0.
    virtual PersonalValues LoadPersonal() = 0;
    virtual void UploadHeadImage(const QString &jpegFile) = 0;
    virtual void ResetHeadImage() = 0;
    virtual void ChangeWatchword(const QString &displayName, const QString &signature) = 0;
    virtual void SavePersonalStates(const PersonalStates &states) = 0;

    // Page 7. The request asks the server for newer extended information of the own user.
    virtual void RequestOwnExInformation() = 0;
    virtual PersonalCardValues LoadPersonalCard() = 0;
    virtual void SavePersonalCard(const PersonalCardValues &values) = 0;

    // Pages 1 to 5.
    virtual GeneralValues LoadGeneral() = 0;
    virtual void SaveGeneral(const GeneralValues &values) = 0;
    virtual HintAndSoundValues LoadHintAndSound() = 0;
    virtual void SaveHintAndSound(const HintAndSoundValues &values) = 0;
    virtual FileTransferValues LoadFileTransfer() = 0;
    virtual void SaveFileTransfer(const FileTransferValues &values) = 0;
    virtual bool LoadAutoUpdate() = 0;
    virtual void SaveAutoUpdate(bool autoUpdate) = 0;
    virtual SafetyValues LoadSafety() = 0;
    virtual void SaveSafety(const SafetyValues &values) = 0;

    // Page 6. Raises zam::Exception with the setter's text for a value the client refuses.
    virtual ConnectionValues LoadConnection() = 0;
    virtual void SaveConnection(const ConnectionValues &values) = 0;

    // Page 8: registers both hot keys again (a key another program holds is reported by the store and the Apply goes
    // on), stores the send key and passes it to the open chat windows.
    virtual HotKeyValues LoadHotKeys() = 0;
    virtual void SaveHotKeys(const HotKeyValues &values) = 0;

    // Page 9: each step is called only when its value changed, except the request pop-up option.
    virtual WindowValues LoadWindow() = 0;
    virtual void SetAutoHideMainForm(bool autoHide) = 0;
    virtual void ToggleAlwaysOnTop() = 0;
    virtual void SaveAutoShowRequestMessage(bool autoShow) = 0;
    virtual void SetMiniPageSet(bool show, bool everyLogin) = 0;

    // Page 10: the main window's web tabs; saving replaces them, sends the accounts, writes the file and rebuilds the
    // web panels.
    virtual std::vector<WebTab> LoadWebTabs() = 0;
    virtual void SaveWebTabs(const std::vector<WebTab> &tabs) = 0;

    // Page 11: called only when something differs; the server's confirmation reloads the dialog.
    virtual AutoResponseValues LoadAutoResponse() = 0;
    virtual void SaveAutoResponse(const QStringList &texts, bool active, const QString &text) = 0;

    // Page 12: every entry is sent at every Apply.
    virtual std::vector<SysMsgInterface> LoadSysMsgInterfaces() = 0;
    virtual void SendContactOptions(const SysMsgInterface &entry) = 0;
};

// Offline and empty: every page shows its defaults and nothing is written.
class NullOptionsStore : public IOptionsStore
{
public:
    bool Online() const override { return false; }
    PersonalValues LoadPersonal() override { return {}; }
    void UploadHeadImage(const QString &) override {}
    void ResetHeadImage() override {}
    void ChangeWatchword(const QString &, const QString &) override {}
    void SavePersonalStates(const PersonalStates &) override {}
    void RequestOwnExInformation() override {}
    PersonalCardValues LoadPersonalCard() override { return {}; }
    void SavePersonalCard(const PersonalCardValues &) override {}
    GeneralValues LoadGeneral() override { return {}; }
    void SaveGeneral(const GeneralValues &) override {}
    HintAndSoundValues LoadHintAndSound() override { return {}; }
    void SaveHintAndSound(const HintAndSoundValues &) override {}
    FileTransferValues LoadFileTransfer() override { return {}; }
    void SaveFileTransfer(const FileTransferValues &) override {}
    bool LoadAutoUpdate() override { return false; }
    void SaveAutoUpdate(bool) override {}
    SafetyValues LoadSafety() override { return {}; }
    void SaveSafety(const SafetyValues &) override {}
    ConnectionValues LoadConnection() override { return {}; }
    void SaveConnection(const ConnectionValues &) override {}
    HotKeyValues LoadHotKeys() override { return {}; }
    void SaveHotKeys(const HotKeyValues &) override {}
    WindowValues LoadWindow() override { return {}; }
    void SetAutoHideMainForm(bool) override {}
    void ToggleAlwaysOnTop() override {}
    void SaveAutoShowRequestMessage(bool) override {}
    void SetMiniPageSet(bool, bool) override {}
    std::vector<WebTab> LoadWebTabs() override { return {}; }
    void SaveWebTabs(const std::vector<WebTab> &) override {}
    AutoResponseValues LoadAutoResponse() override { return {}; }
    void SaveAutoResponse(const QStringList &, bool, const QString &) override {}
    std::vector<SysMsgInterface> LoadSysMsgInterfaces() override { return {}; }
    void SendContactOptions(const SysMsgInterface &) override {}
};

// The look the dialog takes from the main window.
struct OptionsLook
{
    QString SkinName;     // the main window's skin; "MainForm" is removed from it
    int UIMainColor = -1; // a VCL colour; -1 for none
    QString LanguageFile; // the language INI file; empty for none
    QString ApplicationTitle = QStringLiteral("Zamtrel");
    bool ShowGIFInMailForm = false; // a GIF head picture is shown animated
};

// Questions the pages ask of the desktop. An unset hook answers "cancelled" (or does nothing).
struct OptionsHooks
{
    // Caption, start file and filter ("声音文件(*.wav)|*.wav") in; the chosen file out, empty when cancelled.
    std::function<QString(QWidget *parent, const QString &caption, const QString &startFile, const QString &filter)>
        ChooseFile;
    // Caption and start folder in; the chosen folder out, empty when cancelled.
    std::function<QString(QWidget *parent, const QString &caption, const QString &startFolder)> ChooseFolder;
    // The program's input box: nullopt when cancelled.
    std::function<std::optional<QString>(QWidget *parent, const QString &caption, const QString &prompt,
                                         const QString &defaultText, int maxLength)>
        InputBox;
    // Plays a sound file and returns at once; the program's sound player by default.
    std::function<void(const QString &file)> PlaySound;
    // Shows a folder in the desktop's file manager.
    std::function<void(const QString &folder)> OpenFolder;
    // The web-tab accounts dialog: the tab's new accounts when its list changed, else nullopt.
    std::function<std::optional<std::vector<WebTabAccount>>(QWidget *parent, const WebTab &tab)> EditWebTabAccounts;
    // Around the dialog's life: the main window drops its topmost style and slides in from a screen edge before, and
    // takes its topmost style back after.
    std::function<void()> BeforeShow;
    std::function<void()> AfterClose;
};

} // namespace zam::app::options
