/*
 * Moves values between the options pages' plain structs and the places that keep them. A load
 * method fills a fresh struct from what memory, the client's settings or the protocol parts hold
 * at that moment, and its save counterpart writes the same fields back. Shared options are changed
 * in memory first and then written to their file, server-held values go out through a protocol
 * part, and whatever needs the main window goes through a hook. Hooks may be empty, so each is
 * tested before it is called; the web-tab ones can be filled in later. No save method reports a
 * result to its caller.
 */
#include "app/shell/OptionsStoreAdapter.h"

#include "app/dialogs/options/ClientOptions.h"
#include "app/settings/HotKeySettings.h"
#include "app/settings/NoticeSettings.h"
#include "app/settings/OptionsStore.h"
#include "app/settings/WindowSettings.h"
#include "app/shell/ShellLogging.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/AddressBookPart.h"
#include "client/contacts/FriendsPart.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/info/ExInformation.h"
#include "client/info/InfoPart.h"
#include "client/messages/ServerRequestsPart.h"
#include "client/net/BlockingTCPClient.h"
#include "client/settings/ClientSettings.h"

namespace zam::app {

using namespace options;

// Keeps references to the client, the parts and the store, so all three must outlive the adapter.
// The hooks are owned here. Calling an empty std::function throws, which is why new code using a
// hook needs the same test as the existing calls.
OptionsStoreAdapter::OptionsStoreAdapter(TZamtrelClient &client, TZamtrelProtocolParts &parts, TOptionsStore &store,
                                         Hooks hooks)
    : m_client(client)
    , m_parts(parts)
    , m_store(store)
    , m_hooks(std::move(hooks))
{
}

// Both flags must hold: a client that is logged in but has lost its connection does not count as
// online.
bool OptionsStoreAdapter::Online() const
{
    return m_client.Logined() && m_client.Connected();
}

// The state settings are filled in regardless of login. The name, signature and picture need a
// current user and a login, and otherwise keep the struct's defaults.
PersonalValues OptionsStoreAdapter::LoadPersonal()
{
    PersonalValues v;
    const PersonalStates states = PersonalStatesOfClient(m_client.Settings());
    v.AutoLeave = states.AutoLeave;
    v.AutoLeaveInterval = states.AutoLeaveInterval;
    v.AutoBusy = states.AutoBusy;
    v.ShareCamera = states.ShareCamera;
    if (const TZamtrelUser *me = m_client.ChatPart().Core.Users.GetCurrentUser(); me && m_client.Logined()) {
        v.DisplayName = me->DisplayName;
        v.Signature = me->Watchword;
        v.HeadImageFile = me->GetHeadImageFileName();
        // The file name alone decides, not the image data: "face.GIF" counts as a gif because case
        // is ignored, "face.jpg" does not.
        v.HeadImageIsGif = v.HeadImageFile.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
    }
    return v;
}

void OptionsStoreAdapter::UploadHeadImage(const QString &jpegFile)
{
    m_parts.Info().UploadHeadImage(jpegFile);
}

void OptionsStoreAdapter::ResetHeadImage()
{
    m_parts.Info().ResetHeadImage();
}

void OptionsStoreAdapter::ChangeWatchword(const QString &displayName, const QString &signature)
{
    m_parts.Friends().ChangeWatchword(displayName, signature);
}

void OptionsStoreAdapter::SavePersonalStates(const PersonalStates &states)
{
    SavePersonalStatesToClient(m_client.Settings(), states);
}

// Nothing is returned here. LoadPersonalCard reads the own user's record, so the card has to be
// loaded again once the answer has been taken into it.
void OptionsStoreAdapter::RequestOwnExInformation()
{
    m_parts.Info().RequestUserExInformation(m_client.OwnLoginName, true);
}

PersonalCardValues OptionsStoreAdapter::LoadPersonalCard()
{
    PersonalCardValues v;
    const TZamtrelUser *me = m_client.ChatPart().Core.Users.GetCurrentUser();
    // Without a user or a login the page gets a default card rather than an error.
    if (!me || !m_client.Logined())
        return v;
    const TZamtrelUserExInformation ex = TZamtrelUserExInformation::Of(*me);
    v.TrueName = ex.TrueName;
    v.Company = ex.Company;
    v.Branch = ex.Branch;
    v.Duty = ex.Duty;
    v.OfficeID = ex.OfficeID;
    v.Tel = ex.Tel;
    v.ShortMobile = ex.ShortMobile;
    v.Mobile = ex.Mobile;
    v.Email = ex.Email;
    v.Address = ex.Address;
    v.Sex = ex.Sex;
    v.TelVisible = ex.Secret;
    return v;
}

// Starts from the own user's present information and overwrites just the card's fields, then sends
// the whole record. With no current user it returns before anything is sent.
void OptionsStoreAdapter::SavePersonalCard(const PersonalCardValues &v)
{
    const TZamtrelUser *me = m_client.ChatPart().Core.Users.GetCurrentUser();
    if (!me)
        return;
    // The fields the page does not show travel unchanged from the own user.
    TZamtrelUserExInformation ex = TZamtrelUserExInformation::Of(*me);
    ex.TrueName = v.TrueName;
    ex.Company = v.Company;
    ex.Branch = v.Branch;
    ex.Duty = v.Duty;
    ex.OfficeID = v.OfficeID;
    ex.Tel = v.Tel;
    ex.ShortMobile = v.ShortMobile;
    ex.Mobile = v.Mobile;
    ex.Email = v.Email;
    ex.Address = v.Address;
    ex.Sex = uint8_t(v.Sex);
    ex.Secret = uint8_t(v.TelVisible);
    m_parts.Info().ModifyUserExInformation(ex);
}

// The two values live apart: auto start in the client's settings, the main form switch in the
// shared store. The braces fill GeneralValues by position, so their order must follow its members.
GeneralValues OptionsStoreAdapter::LoadGeneral()
{
    return {m_client.Settings().AutoStart(), m_store.Defaults.ShowMainFormOnStart};
}

void OptionsStoreAdapter::SaveGeneral(const GeneralValues &v)
{
    m_client.Settings().SetAutoStart(v.AutoStart);
    m_store.SetShowMainFormOnStart(v.ShowMainFormOnStart);
}

HintAndSoundValues OptionsStoreAdapter::LoadHintAndSound()
{
    const HintAndSoundOptions &h = m_store.HintAndSound;
    HintAndSoundValues v;
    v.ShowHintOnOnline = h.ShowHintOnOnline;
    v.ShowHintOnOffline = h.ShowHintOnOffline;
    v.DontShowHintOnBusy = h.DontShowHintOnBusy;
    v.PlaySoundOnOnline = h.PlaySoundOnOnline;
    v.PlaySoundOnOffline = h.PlaySoundOnOffline;
    v.PlaySoundOnGetMessage = h.PlaySoundOnGetMessage;
    v.PlaySoundOnGetSystemMessage = h.PlaySoundOnGetSystemMessage;
    v.OnlineSound = h.OnlineSoundFile;
    v.OfflineSound = h.OfflineSoundFile;
    v.GetMessageSound = h.MessageSoundFile;
    v.SystemMessageSound = h.SystemMessageSoundFile;
    v.FlashCaptionOnOnline = h.FlashCaptionOnOnline;
    v.FlashImageOnGetMessage = h.FlashImageOnGetMessage;
    v.ShowShakeWindow = h.ShowShakeWindow;
    v.ShowCustomMessage = h.ShowCustomMessage;
    v.ShowFileTransCompleted = h.ShowFileTransCompleted;
    return v;
}

// The reference points into the shared store, so readers of the store see the new values before
// the file is written. Members of the options struct that this method does not assign keep their
// values and are handed to the file writer with the rest.
void OptionsStoreAdapter::SaveHintAndSound(const HintAndSoundValues &v)
{
    HintAndSoundOptions &h = m_store.HintAndSound;
    h.ShowHintOnOnline = v.ShowHintOnOnline;
    h.ShowHintOnOffline = v.ShowHintOnOffline;
    h.DontShowHintOnBusy = v.DontShowHintOnBusy;
    h.PlaySoundOnOnline = v.PlaySoundOnOnline;
    h.PlaySoundOnOffline = v.PlaySoundOnOffline;
    h.PlaySoundOnGetMessage = v.PlaySoundOnGetMessage;
    h.PlaySoundOnGetSystemMessage = v.PlaySoundOnGetSystemMessage;
    h.OnlineSoundFile = v.OnlineSound;
    h.OfflineSoundFile = v.OfflineSound;
    h.MessageSoundFile = v.GetMessageSound;
    h.SystemMessageSoundFile = v.SystemMessageSound;
    h.FlashCaptionOnOnline = v.FlashCaptionOnOnline;
    h.FlashImageOnGetMessage = v.FlashImageOnGetMessage;
    h.ShowShakeWindow = v.ShowShakeWindow;
    h.ShowCustomMessage = v.ShowCustomMessage;
    h.ShowFileTransCompleted = v.ShowFileTransCompleted;
    SaveHintAndSoundConfig(m_store.UserFolders(), h);
}

// Some fields change name on the way: CacheDirMaxSize becomes MaxCacheDirSize and CacheFileDays
// becomes AutoDeleteCacheFileDays. SaveFileTransfer has to mirror each pair, or a value would be
// shown but not saved.
FileTransferValues OptionsStoreAdapter::LoadFileTransfer()
{
    const ReceiveFileOptions &r = m_store.ReceiveFile;
    FileTransferValues v;
    v.RecvFileDir = r.RecvFileDir;
    v.UseCacheDir = r.UseCacheDir;
    v.CacheDir = r.CacheDir;
    v.LimitCacheDirSize = r.LimitCacheDirSize;
    v.MaxCacheDirSize = r.CacheDirMaxSize;
    v.AudoDeleteCacheFile = r.AudoDeleteCacheFile;
    v.AutoDeleteCacheFileDays = r.CacheFileDays;
    v.DontUseCacheFileOnBigFile = r.DontUseCacheFileOnBigFile;
    v.BigFileSize = r.BigFileSize;
    v.ScanVirus = r.ScanVirus;
    v.ScanVirusProgram = r.ScanVirusProgram;
    return v;
}

void OptionsStoreAdapter::SaveFileTransfer(const FileTransferValues &v)
{
    ReceiveFileOptions &r = m_store.ReceiveFile;
    r.RecvFileDir = v.RecvFileDir;
    r.UseCacheDir = v.UseCacheDir;
    r.CacheDir = v.CacheDir;
    // The switch and its number are stored separately, so turning the limit off does not erase the
    // size: a page saved with the limit off and 500 entered loads again with 500.
    r.LimitCacheDirSize = v.LimitCacheDirSize;
    r.CacheDirMaxSize = v.MaxCacheDirSize;
    r.AudoDeleteCacheFile = v.AudoDeleteCacheFile;
    r.CacheFileDays = v.AutoDeleteCacheFileDays;
    r.DontUseCacheFileOnBigFile = v.DontUseCacheFileOnBigFile;
    r.BigFileSize = v.BigFileSize;
    r.ScanVirus = v.ScanVirus;
    r.ScanVirusProgram = v.ScanVirusProgram;
    SaveReceiveFileConfig(m_store.UserFolders(), r);
}

// Unlike the hint, file and safety pages, this value is not read from a member of the shared
// store; each load goes through the config function with the user folders.
bool OptionsStoreAdapter::LoadAutoUpdate()
{
    return LoadAutoUpdateConfig(m_store.UserFolders());
}

void OptionsStoreAdapter::SaveAutoUpdate(bool autoUpdate)
{
    SaveAutoUpdateConfig(m_store.UserFolders(), autoUpdate);
}

SafetyValues OptionsStoreAdapter::LoadSafety()
{
    const SafeOptions &s = m_store.Safe;
    // Filled by position: safe level, URL, auto save, history window. Reordering SafetyValues
    // without changing this line would swap switches without a compile error where the types
    // agree.
    return {s.RecvFileSafeLevel, s.AllowURL, s.AutoSaveMessage, s.ShowHistoryInNewWindow};
}

void OptionsStoreAdapter::SaveSafety(const SafetyValues &v)
{
    SafeOptions &s = m_store.Safe;
    // The store keeps the level in one byte, so only 0 to 255 pass through the cast unchanged.
    s.RecvFileSafeLevel = uint8_t(v.RecvFileSafeLevel);
    s.AllowURL = v.AllowURL;
    s.AutoSaveMessage = v.AutoSaveMessage;
    s.ShowHistoryInNewWindow = v.ShowHistoryInNewWindow;
    SaveSafeConfig(m_store.UserFolders(), s);
}

// Takes two sources, the client's settings and the proxy of its server link. SaveConnection passes
// the same pair, so both sides stay matched.
ConnectionValues OptionsStoreAdapter::LoadConnection()
{
    return ConnectionOfClient(m_client.Settings(), m_client.ServerLink().Proxy());
}

void OptionsStoreAdapter::SaveConnection(const ConnectionValues &values)
{
    SaveConnectionToClient(m_client.Settings(), m_client.ServerLink().Proxy(), values);
}

HotKeyValues OptionsStoreAdapter::LoadHotKeys()
{
    HotKeyValues v;
    // Without the hook both hot-key texts keep their defaults, while the Ctrl+Enter choice still
    // comes from the store.
    if (m_hooks.HotKeys) {
        const HotKeyTexts t = m_hooks.HotKeys();
        v.ReadMessageHotKey = t.ReadMessage;
        v.CopyScreenHotKey = t.CopyScreen;
    }
    v.CtrlEnterSendMessage = m_store.Style.CtrlEnterSendMessage;
    return v;
}

void OptionsStoreAdapter::SaveHotKeys(const HotKeyValues &v)
{
    // The texts go in the order read message, copy screen, matching HotKeyTexts. Ctrl+Enter is
    // saved by the store itself, so it is kept even when no hook is set.
    if (m_hooks.RegisterHotKeys)
        m_hooks.RegisterHotKeys({v.ReadMessageHotKey, v.CopyScreenHotKey});
    m_store.SetCtrlEnterSendMessage(v.CtrlEnterSendMessage);
}

WindowValues OptionsStoreAdapter::LoadWindow()
{
    WindowValues v;
    v.AutoHideMainForm = m_store.Defaults.AutoHideMainForm;
    v.AlwaysOnTop = m_store.Defaults.AlwaysOnTop;
    v.AutoShowRequestMessage = m_store.Defaults.AutoShowRequestMessage;
    // The daily news: offered by the login's answer, chosen on the server.
    v.MiniPageOffered = m_client.LoginPart().ShowMiniPage && Online();
    v.ShowMiniPage = m_parts.AddressBook().ShowMiniPage;
    v.MiniPageEveryLogin = m_parts.AddressBook().MiniPageEveryLogin;
    return v;
}

// The store changes before the hook runs, so main window code that reads the store during the call
// already finds the new value. The file comes last and is written with or without a hook.
void OptionsStoreAdapter::SetAutoHideMainForm(bool autoHide)
{
    m_store.Defaults.AutoHideMainForm = autoHide;
    if (m_hooks.SetAutoHideMainForm)
        m_hooks.SetAutoHideMainForm(autoHide);
    SaveDefaultConfig(m_store.Folders(), m_store.Defaults);
}

// The hook carries no value, so the stored flag and the window are each flipped once per call.
// Calling this twice brings the flag back to where it was; it is not a setter.
void OptionsStoreAdapter::ToggleAlwaysOnTop()
{
    m_store.Defaults.AlwaysOnTop = !m_store.Defaults.AlwaysOnTop;
    if (m_hooks.ToggleAlwaysOnTop)
        m_hooks.ToggleAlwaysOnTop();
    SaveDefaultConfig(m_store.Folders(), m_store.Defaults);
}

void OptionsStoreAdapter::SaveAutoShowRequestMessage(bool autoShow)
{
    m_store.Defaults.AutoShowRequestMessage = autoShow;
    // The Defaults go to Folders(), whereas the hint, file, safety, update and auto response
    // configs go to UserFolders(). Keep the two apart when adding a setting.
    SaveDefaultConfig(m_store.Folders(), m_store.Defaults);
}

void OptionsStoreAdapter::SetMiniPageSet(bool show, bool everyLogin)
{
    m_parts.AddressBook().SetMiniPageSet(show, everyLogin);
}

std::vector<WebTab> OptionsStoreAdapter::LoadWebTabs()
{
    return m_hooks.WebTabs ? m_hooks.WebTabs() : std::vector<WebTab>{};
}

void OptionsStoreAdapter::SaveWebTabs(const std::vector<WebTab> &tabs)
{
    if (m_hooks.SaveWebTabs)
        m_hooks.SaveWebTabs(tabs);
}

// Takes over the three web-tab members and ignores the rest of the argument, so the hot-key and
// window hooks given to the constructor stay in force. An empty member here clears the hook it
// replaces.
void OptionsStoreAdapter::SetWebTabHooks(Hooks webTabs)
{
    m_hooks.WebTabs = std::move(webTabs.WebTabs);
    m_hooks.SaveWebTabs = std::move(webTabs.SaveWebTabs);
    m_hooks.EditWebTabAccounts = std::move(webTabs.EditWebTabAccounts);
}

std::optional<std::vector<WebTabAccount>> OptionsStoreAdapter::EditWebTabAccounts(QWidget *parent, const WebTab &tab)
{
    // An unset hook gives the same answer as an unchanged account list, so the caller needs no
    // case of its own for it.
    if (!m_hooks.EditWebTabAccounts)
        return std::nullopt;
    return m_hooks.EditWebTabAccounts(parent, tab);
}

// The list of prepared texts comes from the shared store, the active switch and the text in use
// from the server requests part.
AutoResponseValues OptionsStoreAdapter::LoadAutoResponse()
{
    const TZamtrelServerRequestsPart &requests = m_parts.ServerRequests();
    return {m_store.OfflineAutoResponses, requests.OfflineAutoResponseEnabled, requests.OfflineAutoResponseText};
}

void OptionsStoreAdapter::SaveAutoResponse(const QStringList &texts, bool active, const QString &text)
{
    // The file is written only when the list differs, and order counts: swapping two texts is a
    // change. The request to the server below goes out either way.
    if (texts != m_store.OfflineAutoResponses) {
        m_store.OfflineAutoResponses = texts;
        SaveOfflineAutoResponseConfig(m_store.UserFolders(), texts);
    }
    // The server's confirmation comes back as its own event and reloads the open dialog.
    m_parts.ServerRequests().SetOfflineAutoResponse(active, text);
}

// Builds independent copies, so edits on the page leave the address book's list alone until
// SendContactOptions is called for an entry.
std::vector<SysMsgInterface> OptionsStoreAdapter::LoadSysMsgInterfaces()
{
    std::vector<SysMsgInterface> entries;
    for (const auto &i : m_parts.AddressBook().SysMsgInterfaceList()) {
        SysMsgInterface e;
        // The text id becomes a number for the page, and SendContactOptions turns it back: "12"
        // becomes 12 and then "12" again. An id that is no number becomes 0.
        e.Key = i->InterfaceID.toInt();
        e.Caption = i->InterfaceName;
        e.Description = i->Description;
        e.Hidden = i->Hidden;
        e.SendToClient = i->OptionA;
        e.SendToMobile = i->OptionB;
        entries.push_back(e);
    }
    return entries;
}

// Sends one entry per call. The record is built anew from the page's six fields, so a field added
// to LoadSysMsgInterfaces has to be added here too.
void OptionsStoreAdapter::SendContactOptions(const SysMsgInterface &entry)
{
    TSysMsgInterface i;
    i.InterfaceID = QString::number(entry.Key);
    i.InterfaceName = entry.Caption;
    i.Description = entry.Description;
    i.Hidden = entry.Hidden;
    i.OptionA = entry.SendToClient;
    i.OptionB = entry.SendToMobile;
    m_parts.AddressBook().SendContactOptions(i);
}

} // namespace zam::app
