/*
 * Backs the options dialog with plain members, so a test can set a page's values, run the dialog
 * and read back what arrived. Load methods return copies and leave no entry in calls; saves and
 * commands first append their name and only then change a member, so the log gives the order of
 * the steps. Many saves replace one whole struct, while the window page, the personal page and the
 * message kinds change in parts. connectionError is the one switch that makes a save fail.
 * fillSample gives the starting values and has to be called by the test.
 */
#pragma once

// The one test stand-in for the options store: the values of every page in memory, as the program's files and the
// client would hold them. Saving a page replaces its values, so a new dialog over the same store shows what the last
// Apply wrote (as the program does after a restart); every call is logged by name.

#include "app/dialogs/options/OptionsServices.h"

#include "base/Exception.h"

#include <QStringList>

namespace zam::test {

using namespace zam::app::options;

// All state is held by value, so a plain copy of the store is a full snapshot to compare with
// after an Apply.
struct FakeOptionsStore : IOptionsStore
{
    // Read again at each Online() call, so a test can switch it while a dialog is open.
    bool online = true;
    // One entry per call, in call order. ChangeWatchword alone adds its arguments, so contains()
    // needs that whole entry, or a search in the joined list.
    QStringList calls;
    // Raised by SaveConnection when set (a value the client refuses).
    QString connectionError;

    // AutoLeave, AutoLeaveInterval, AutoBusy and ShareCamera have no effect when set here, as
    // LoadPersonal takes them from states.
    PersonalValues personal;
    PersonalStates states;
    PersonalCardValues card;
    GeneralValues general;
    HintAndSoundValues hints;
    FileTransferValues files;
    bool autoUpdate = false;
    SafetyValues safety;
    ConnectionValues connection;
    HotKeyValues hotKeys;
    WindowValues window;
    std::vector<WebTab> webTabs;
    AutoResponseValues autoResponse;
    std::vector<SysMsgInterface> sysMsgs;
    QString uploadedHeadImage;
    std::vector<SysMsgInterface> sentContactOptions;

    bool Online() const override { return online; }
    // Joins two members: states overrides its four fields in the copy of personal. Without that, a
    // dialog opened after SavePersonalStates would still show the old states.
    PersonalValues LoadPersonal() override
    {
        PersonalValues p = personal;
        p.AutoLeave = states.AutoLeave;
        p.AutoLeaveInterval = states.AutoLeaveInterval;
        p.AutoBusy = states.AutoBusy;
        p.ShareCamera = states.ShareCamera;
        return p;
    }
    // Leaves personal.HeadImageFile alone, so a reload does not show the upload; tests look at
    // uploadedHeadImage.
    void UploadHeadImage(const QString &file) override
    {
        calls << "UploadHeadImage";
        uploadedHeadImage = file;
    }
    void ResetHeadImage() override
    {
        calls << "ResetHeadImage";
        personal.HeadImageFile.clear();
    }
    void ChangeWatchword(const QString &name, const QString &signature) override
    {
        // The arguments go into the entry, so a test can check the exact text the dialog sent, for
        // example that blanks were trimmed.
        calls << "ChangeWatchword:" + name + "|" + signature;
        personal.DisplayName = name;
        personal.Signature = signature;
    }
    void SavePersonalStates(const PersonalStates &s) override
    {
        calls << "SavePersonalStates";
        states = s;
    }
    // Nothing answers the request; LoadPersonalCard has the values at once, and tests count the
    // requests.
    void RequestOwnExInformation() override { calls << "RequestOwnExInformation"; }
    PersonalCardValues LoadPersonalCard() override { return card; }
    void SavePersonalCard(const PersonalCardValues &v) override
    {
        calls << "SavePersonalCard";
        card = v;
    }
    GeneralValues LoadGeneral() override { return general; }
    void SaveGeneral(const GeneralValues &v) override
    {
        calls << "SaveGeneral";
        general = v;
    }
    HintAndSoundValues LoadHintAndSound() override { return hints; }
    void SaveHintAndSound(const HintAndSoundValues &v) override
    {
        calls << "SaveHintAndSound";
        hints = v;
    }
    FileTransferValues LoadFileTransfer() override { return files; }
    void SaveFileTransfer(const FileTransferValues &v) override
    {
        calls << "SaveFileTransfer";
        files = v;
    }
    bool LoadAutoUpdate() override { return autoUpdate; }
    void SaveAutoUpdate(bool v) override
    {
        calls << "SaveAutoUpdate";
        autoUpdate = v;
    }
    SafetyValues LoadSafety() override { return safety; }
    void SaveSafety(const SafetyValues &v) override
    {
        calls << "SaveSafety";
        safety = v;
    }
    ConnectionValues LoadConnection() override { return connection; }
    void SaveConnection(const ConnectionValues &v) override
    {
        // Logged before the throw, so a refused save is still seen in calls while connection keeps
        // its old values.
        calls << "SaveConnection";
        if (!connectionError.isEmpty())
            throw zam::Exception(connectionError);
        connection = v;
    }
    HotKeyValues LoadHotKeys() override { return hotKeys; }
    void SaveHotKeys(const HotKeyValues &v) override
    {
        calls << "SaveHotKeys";
        hotKeys = v;
    }
    WindowValues LoadWindow() override { return window; }
    // The window page has no single save. Each of its four methods changes its own fields of
    // window and leaves the others as they were.
    void SetAutoHideMainForm(bool v) override
    {
        calls << "SetAutoHideMainForm";
        window.AutoHideMainForm = v;
    }
    // Flips instead of taking a value, so a second call undoes the first. The caller has to send
    // it once per real change.
    void ToggleAlwaysOnTop() override
    {
        calls << "ToggleAlwaysOnTop";
        window.AlwaysOnTop = !window.AlwaysOnTop;
    }
    void SaveAutoShowRequestMessage(bool v) override
    {
        calls << "SaveAutoShowRequestMessage";
        window.AutoShowRequestMessage = v;
    }
    void SetMiniPageSet(bool show, bool everyLogin) override
    {
        calls << "SetMiniPageSet";
        window.ShowMiniPage = show;
        window.MiniPageEveryLogin = everyLogin;
    }
    std::vector<WebTab> LoadWebTabs() override { return webTabs; }
    void SaveWebTabs(const std::vector<WebTab> &tabs) override
    {
        calls << "SaveWebTabs";
        webTabs = tabs;
    }
    AutoResponseValues LoadAutoResponse() override { return autoResponse; }
    void SaveAutoResponse(const QStringList &texts, bool active, const QString &text) override
    {
        calls << "SaveAutoResponse";
        autoResponse = {texts, active, text};
    }
    std::vector<SysMsgInterface> LoadSysMsgInterfaces() override { return sysMsgs; }
    void SendContactOptions(const SysMsgInterface &entry) override
    {
        calls << "SendContactOptions";
        // Not cleared between Applies, so the count adds up over the life of the store.
        sentContactOptions.push_back(entry);
        // The entry with the same Key is replaced, so a dialog opened later shows the new routing.
        // An unknown Key changes nothing in sysMsgs.
        for (auto &e : sysMsgs)
            if (e.Key == entry.Key)
                e = entry;
    }

    // Every page with values other than the defaults, as a user who has used the program a while has them.
    void fillSample()
    {
        personal.DisplayName = QStringLiteral("张伟");
        personal.Signature = QStringLiteral("今天在办公室");
        states = {true, 12, true, true};
        // The mobile number has 11 digits and passes the dialog's check, so it does not stop an
        // Apply that is about another page.
        card = {QStringLiteral("张伟"),
                QStringLiteral("市政府办公厅"),
                QStringLiteral("信息处"),
                QStringLiteral("科员"),
                QStringLiteral("305"),
                QStringLiteral("88001234"),
                QStringLiteral("6601"),
                QStringLiteral("13800000001"),
                QStringLiteral("zhangwei@example.org"),
                QStringLiteral("人民路1号"),
                0,
                1};
        general = {true, true};
        // Fields not set here keep their defaults. Tests count on the system-message and offline
        // sounds being off.
        hints.ShowHintOnOnline = true;
        hints.DontShowHintOnBusy = true;
        hints.PlaySoundOnGetMessage = true;
        hints.GetMessageSound = QStringLiteral("/usr/share/zamtrel/Sound/msg.wav");
        hints.OnlineSound = QStringLiteral("/usr/share/zamtrel/Sound/online.wav");
        hints.FlashImageOnGetMessage = true;
        hints.ShowShakeWindow = false;
        files = {QStringLiteral("/home/zw/接收/"),
                 true,
                 QStringLiteral("/home/zw/cache/"),
                 true,
                 2000,
                 true,
                 60,
                 true,
                 50,
                 true,
                 QStringLiteral("/usr/bin/clamscan")};
        autoUpdate = true;
        // The level starts at 2, so choosing the high level, stored as 0, is a real change.
        safety = {2, true, true, false};
        // Proxy type 2 comes with port 3128 and not with 808, the dialog's default for that type,
        // so a round trip also shows that the stored port wins.
        connection = {QStringLiteral("10.0.0.5,10.0.0.6"),
                      8000,
                      2,
                      QStringLiteral("10.0.0.9"),
                      3128,
                      QStringLiteral("proxyuser"),
                      QStringLiteral("proxy-secret"),
                      QStringLiteral("CORP"),
                      true,
                      15,
                      20,
                      5050,
                      true,
                      false};
        // Differs from the default key CTRL+ALT+X, so choosing the default in the dialog is a
        // change.
        hotKeys = {QStringLiteral("ALT+Q"), QStringLiteral("CTRL+ALT+S"), true};
        // AlwaysOnTop starts off, so a single toggle ends with it on.
        window = {true, false, true, true, true, true};
        // One tab that must be shown, one that is off and one with an account of its own. Tests
        // address them as rows 0, 1 and 2, so their order in webTabs matters.
        WebTab fixed;
        fixed.ID = "1";
        fixed.Name = QStringLiteral("办公系统");
        fixed.Description = QStringLiteral("单位的办公系统");
        fixed.URL = QStringLiteral("http://oa.example.org/login?u=[%LoginName%]");
        fixed.MustShow = true;
        fixed.Show = true;
        fixed.UserIMLoginName = true;
        fixed.UserIMPassword = true;
        WebTab optional;
        optional.ID = "2";
        optional.Name = QStringLiteral("新闻");
        optional.Description = QStringLiteral("每日新闻");
        optional.URL = QStringLiteral("http://news.example.org/");
        optional.Show = false;
        WebTab mail;
        mail.ID = "3";
        mail.Name = QStringLiteral("邮件");
        mail.URL = QStringLiteral("http://mail.example.org/");
        mail.PostFields = QStringLiteral("user=[%Account%]&pass=[%Password%]");
        mail.Show = true;
        mail.Accounts = {{1, QStringLiteral("工作邮箱"), QStringLiteral("zw"), QStringLiteral("mail-secret"), {}}};
        webTabs = {fixed, optional, mail};
        // The second text is the active one, so picking row 0 is a change.
        autoResponse = {{QStringLiteral("出差北京"), QStringLiteral("出差上海")}, true, QStringLiteral("出差上海")};
        // The third kind is the hidden one: the dialog lists and sends only keys 1 and 2.
        sysMsgs = {{1, QStringLiteral("公文"), QStringLiteral("公文到达"), false, true, false},
                   {2, QStringLiteral("会议"), QStringLiteral("会议通知"), false, false, true},
                   {3, QStringLiteral("内部"), QStringLiteral("不显示"), true, true, true}};
    }
};

} // namespace zam::test
