#pragma once

// The options dialog: 13 page titles on the left, one page of settings for each on the right, and OK, Cancel and
// Apply. It keeps no settings of its own: LoadSettings fills every page from the IOptionsStore, Apply writes every
// page back in a fixed order after one question. Pages of the logged-in user's own settings (0, 2, 3, 5, 7, 8, 10,
// 11) are disabled and not saved while the client is offline. Controls keep the names the rest of the program and
// the language files know them by; the pages are built and kept in OptionsPage*.cpp, one file per group of pages.

#include "app/dialogs/options/HotKeyCapture.h"
#include "app/dialogs/options/ModalSkinForm.h"
#include "app/dialogs/options/OptionsServices.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMovie;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zam {
class TZamtrelButton;
class TZamtrelUserCard;
} // namespace zam

namespace zam::app {
class IUserNotices;
}

namespace zam::app::options {

class ProxyTestRun;

class TOptionsForm : public ModalSkinForm
{
    Q_OBJECT
public:
    TOptionsForm(IOptionsStore &store, IUserNotices &notices, OptionsHooks hooks, OptionsLook look,
                 QWidget *parent = nullptr);
    ~TOptionsForm() override;

    void SetStartPage(int pageIndex);
    int StartPage() const { return m_startPage; }
    // Fills every page from the store and disables Apply; the main window calls it again while the dialog is open
    // (after the server confirms the business-trip reply, after the own information changed).
    void LoadSettings();
    // The change marker of nearly every control: enables Apply.
    void SetsChanged();
    // Saves every page after asking; false when nothing was saved (not confirmed, bad mobile number, a step failed).
    bool Apply();
    void ShowHeadImage();
    void ChangeSkinColor(TColor Color) override;

    int CurrentPage() const;
    void ShowPage(int pageIndex);
    bool WebPanelsChanged() const { return m_webPanelsChanged; }
    const QString &HeadImageFile() const { return m_headImageFile; }
    // The hot-key capture both hot-key edits share.
    HotKeyCapture &HotKeys() { return m_hotKeyCapture; }
    // The proxy test under way, if any.
    bool ProxyTestRunning() const { return m_proxyTest != nullptr; }

    // Frame.
    QListWidget *LVOptions = nullptr;
    QLabel *lbOptionIndex = nullptr;
    QStackedWidget *PageControl = nullptr;
    TZamtrelButton *btOK = nullptr, *btCancel = nullptr, *btApply = nullptr;

    // Page 0.
    QLineEdit *edDisplayName = nullptr, *edWatchword = nullptr;
    QLabel *imgHead = nullptr;
    TZamtrelButton *btSelectHeadImage = nullptr, *btDelHeadImage = nullptr;
    QCheckBox *cbAutoLeave = nullptr, *cbAutoBusy = nullptr, *cbShareCamera = nullptr;
    QSpinBox *edAutoLeaveInterval = nullptr;

    // Page 1.
    QCheckBox *cbAutoStart = nullptr, *cbShowMainFormOnStart = nullptr;

    // Page 2.
    QCheckBox *cbShowHintOnOnline = nullptr, *cbShowHintOnOffline = nullptr, *cbDontShowHintOnBusy = nullptr;
    QCheckBox *cbPlaySoundOnOnline = nullptr, *cbPlaySoundOnOffline = nullptr, *cbPlaySoundOnGetMessage = nullptr,
              *cbPlaySoundOnGetSystemMessage = nullptr;
    QLineEdit *edOnlineEventSound = nullptr, *edOfflineEventSound = nullptr, *edMessageEventSound = nullptr,
              *edSystemMessageEventSound = nullptr;
    TZamtrelButton *sbSelOnlineEventSound = nullptr, *sbSelOfflineEventSound = nullptr,
                   *sbSelMessageEventSound = nullptr, *sbSelSystemMessageEventSound = nullptr;
    TZamtrelButton *sbPlayOnlineEventSound = nullptr, *sbPlayOfflineEventSound = nullptr,
                   *sbPlayMessageEventSound = nullptr, *sbPlaySystemMessageEventSound = nullptr;
    QCheckBox *cbFlashCaptionOnOnline = nullptr, *cbFlashImageOnGetMessage = nullptr, *cbShowShakeWindow = nullptr,
              *cbShowCustomMessage = nullptr, *cbShowFileTrans = nullptr;

    // Page 3.
    QLineEdit *edRecvFileDir = nullptr, *edCacheDir = nullptr, *edScanVirusProgram = nullptr;
    TZamtrelButton *btChangeRecvDir = nullptr, *btChangeCacheDir = nullptr, *btClearCacheDir = nullptr,
                   *btOpenCacheDir = nullptr, *btSelScanVirusProgram = nullptr;
    QCheckBox *cbUseCacheDir = nullptr, *cbLimitCacheDirSize = nullptr, *cbAutoDeleteCacheFile = nullptr,
              *cbDontUseCacheFileOnBigFile = nullptr, *cbScanVirus = nullptr;
    QSpinBox *seMaxCacheDirSize = nullptr, *seAutoDeleteCacheFileDate = nullptr,
             *seDontUseCacheFileOnBigFileSize = nullptr;

    // Page 4.
    QCheckBox *cbAutoUpdate = nullptr;

    // Page 5.
    QRadioButton *rbRecvFileSafeHigh = nullptr, *rbRecvFileSafeMiddle = nullptr, *rbRecvFileSafeLow = nullptr;
    QCheckBox *cbAllowURL = nullptr, *cbAutoSaveMessage = nullptr, *cbShowHistoryInNewWindow = nullptr;

    // Page 6.
    QLineEdit *edServerAddress = nullptr;
    QSpinBox *edServerPort = nullptr;
    QComboBox *cbProxyType = nullptr;
    QLineEdit *edProxyAddress = nullptr, *edProxyUserName = nullptr, *edProxyPassword = nullptr,
              *edProxyDomain = nullptr;
    QSpinBox *edProxyPort = nullptr;
    TZamtrelButton *btTestProxy = nullptr;
    QCheckBox *cbAutoConnect = nullptr, *cbUserPort80 = nullptr, *cbUserPort443 = nullptr;
    QSpinBox *edAutoConnectInterval = nullptr, *edAutoConnectTimes = nullptr, *edMainListenPort = nullptr;

    // Page 7.
    QLineEdit *edTrueName = nullptr, *edCompany = nullptr, *edBranch = nullptr, *edDuty = nullptr,
              *edOfficeID = nullptr, *edTel = nullptr, *edShortMobile = nullptr, *edMobile = nullptr,
              *edEmail = nullptr, *edAddress = nullptr;
    QComboBox *cmbSex = nullptr, *cbbTelIsVisible = nullptr;
    TZamtrelUserCard *cardPreview = nullptr;

    // Page 8.
    QRadioButton *rbUserDefaultHotKey = nullptr, *rbUserCustomHotKey = nullptr;
    QLineEdit *edHotKey = nullptr;
    QRadioButton *rbPressEnterSendMessage = nullptr, *rbPressCtrlEnterSendMessage = nullptr;
    QRadioButton *rbUserDefaultCopyScreenHotKey = nullptr, *rbUserCustomCopyScreenHotKey = nullptr;
    QLineEdit *edCopyScreenHotKey = nullptr;

    // Page 9.
    QCheckBox *cbAutoHide = nullptr, *cbAlwaysOnTop = nullptr, *cbAutoShowRequestMessage = nullptr;
    QGroupBox *gbxMiniPage = nullptr;
    QCheckBox *cbShowMiniPage = nullptr;
    QRadioButton *rbShowMiniPageWhenEverDay = nullptr, *rbShowMiniPageWhenEverLogin = nullptr;

    // Page 10.
    QTreeWidget *lvWebTabs = nullptr;
    QLabel *lblWebTabSM = nullptr;
    TZamtrelButton *btModifyWeb = nullptr, *btShowOrHideWebTab = nullptr, *btUpWeb = nullptr, *btDownWeb = nullptr,
                   *btRemoveWeb = nullptr, *btAddWeb = nullptr;

    // Page 11.
    QCheckBox *cbAutoResponse = nullptr;
    QListWidget *cbbAutoResponseText = nullptr;
    TZamtrelButton *btAddAutoResponse = nullptr, *btModiAutoResponse = nullptr, *btDelAutoResponse = nullptr;

    // Page 12.
    QTreeWidget *lvSysMsgInterface = nullptr;

    // Page handlers the tests and the language texts reach.
    void UpdateWebTabButtons();
    void ShowOrHideWebTab();
    void ModifyWebTab();
    void MoveWebTab(int delta);
    void RemoveWebTab();
    void AddAutoResponse();
    void ModifyAutoResponse();
    void DeleteAutoResponse();
    // A click on the routing list at a point of its viewport.
    void SysMsgClick(const QPoint &viewportPos);
    // The web tab a row of page 10 stands for.
    const WebTab &WebTabOfRow(int row) const { return m_webTabs.at(size_t(row)); }
    int WebTabRowCount() const { return int(m_webTabs.size()); }
    // The switches of a row of page 12.
    const SysMsgInterface &SysMsgOfRow(int row) const { return m_sysMsgs.at(size_t(row)); }
    void StartProxyTest();

protected:
    bool CanClose() override { return true; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Frame and Apply (OptionsForm.cpp).
    void buildFrame();
    void okClick();
    bool online() const;
    // The online rule: every control on the page and in its group boxes follows the client's state.
    void applyOnlineRule(QWidget *page, bool isOnline);
    QWidget *addPage(const QString &name);

    // Pages 0 and 7 (OptionsPagePersonal.cpp).
    void buildPersonalPage();
    void buildPersonalCardPage();
    void LoadPersonalPage();
    void SavePersonalPage();
    void LoadPersonalCardPage();
    void SavePersonalCardPage();
    void selectHeadImage();
    void deleteHeadImage();
    void showHeadPicture(const QString &file, bool gif);
    void refreshPreview();
    void personalCardShown();

    // Pages 1 to 5 (OptionsPageGeneral.cpp).
    void buildGeneralPage();
    void buildHintAndSoundPage();
    void buildFileTransferPage();
    void buildAutoUpdatePage();
    void buildSafetyPage();
    void LoadGeneralPage();
    void SaveGeneralPage();
    void LoadHintAndSoundPage();
    void SaveHintAndSoundPage();
    void LoadFileTransferPage();
    void SaveFileTransferPage();
    void LoadAutoUpdatePage();
    void SaveAutoUpdatePage();
    void LoadSafetyPage();
    void SaveSafetyPage();
    void soundRowClick(QCheckBox *box);
    void cacheBoxesClick();
    void chooseSound(QLineEdit *edit);
    void chooseFolder(QLineEdit *edit, const QString &caption);

    // Pages 6, 8 and 9 (OptionsPageConnection.cpp).
    void buildConnectionPage();
    void buildHotKeyPage();
    void buildWindowPage();
    void LoadConnectionPage();
    void SaveConnectionPage();
    void LoadHotKeyPage();
    void SaveHotKeyPage();
    void LoadWindowPage();
    void SaveWindowPage();
    void proxyTypeChange();
    void autoConnectClick();
    ConnectionValues connectionOfControls() const;
    bool hotKeyKeyDown(QLineEdit *edit, QKeyEvent *event);

    // Pages 10, 11 and 12 (OptionsPageWeb.cpp).
    void buildWebTabsPage();
    void buildAutoResponsePage();
    void buildSysMsgPage();
    void LoadWebTabsPage();
    void SaveWebTabsPage();
    void LoadAutoResponsePage();
    void SaveAutoResponsePage();
    void LoadSysMsgInterfacePage();
    void SaveSysMsgInterfacePage();
    void fillWebTabRow(QTreeWidgetItem *item, const WebTab &tab);
    void autoResponseBoxClick();
    void autoResponseListClick();
    void drawSysMsgRow(int row);

    IOptionsStore &m_store;
    IUserNotices &m_notices;
    OptionsHooks m_hooks;
    OptionsLook m_look;
    int m_startPage = 0;
    bool m_webPanelsChanged = false;
    QString m_headImageFile;
    QMovie *m_headMovie = nullptr;
    HotKeyCapture m_hotKeyCapture;
    bool m_previewMade = false;
    bool m_personalCardLoadedOnline = false;
    bool m_autoResponseHandlerAttached = true;
    // The web-tab accounts dialog is open (it runs a loop of its own).
    bool m_accountsOpen = false;
    // The last Apply was stopped by a wrong mobile number or a failed step: OK keeps the dialog open.
    bool m_lastApplyKeepsOpen = false;
    std::vector<WebTab> m_webTabs;
    std::vector<SysMsgInterface> m_sysMsgs;
    // What the connection, business-trip and window pages were filled from, for the Apply's "only when changed".
    ConnectionValues m_loadedConnection;
    std::unique_ptr<ProxyTestRun> m_proxyTest;
    QWidget *m_panel = nullptr;
    QWidget *m_band = nullptr;
    QList<QWidget *> m_pages;
};

} // namespace zam::app::options
