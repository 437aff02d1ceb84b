#pragma once

#include "app/chat/ChatView.h"
#include "app/chat/ComposeRules.h"
#include "app/chat/FileMissions.h"
#include "app/chat/PersonalRouting.h"
#include "app/chat/TalkingFormCommands.h"
#include "app/chat/TalkingFormHost.h"
#include "app/chat/TalkingFormList.h"
#include "app/chat/TeamRouting.h"
#include "app/services/ChatServices.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QMovie;
class QPushButton;
class QSplitter;
class QTimer;
class QToolButton;

namespace zam {
class TWebBrowserWithUI;
class TZamtrelRichEdit;
} // namespace zam

// The chat window: bound to one contact or one team. The destination line and hint bar on top of the chat view, the
// input box with its send button below, a side panel with the contact or the team's notice and members. It shows
// what the routers hand it, puts recent history and its queued unread messages into the view when it opens, and
// sends what is typed.
namespace zam::app {

class TTalkingFormFiles;

// The notice that tells the sender of a sign-for message that it was read.
QString SignForReadNotice(const QDateTime &sendTime, const QString &ownDisplay);

class TTalkingFormMedia;

class TTalkingForm : public TZamtrelSkinForm,
                     public ITalkingWindow,
                     public IRoutedChatWindow,
                     public ITeamRoutedWindow,
                     public ITeamChatWindow
{
    Q_OBJECT
public:
    TTalkingForm(ITalkingFormHost &host, const TOpenRequest &request, QWidget *parent = nullptr);
    ~TTalkingForm() override;

    // ITalkingWindow
    bool IsTeam() const override { return m_isTeam; }
    QString TeamID() const override { return m_teamId; }
    QString LoginName() const override { return m_loginName; }
    QString OwnerLoginName() const override { return m_ownerLogin; }
    const void *Client() const override { return m_client; }
    QRect Frame() const override { return frameGeometry(); }
    void Place(const QPoint &topLeft, bool cascaded, bool activate) override;
    void BringToFront() override;
    // Dropped from the window list (hidden, freed later): a close of its own that is still asking has nothing left
    // to do.
    void MarkReleased() { m_released = true; }
    void SetEnabled(bool enabled) override;

    // IRoutedChatWindow, ITeamRoutedWindow
    bool IsForeground() const override;
    void ShowPersonalMessage(const TZamtrelMessage &message, bool failed) override;
    void ShowInputting(bool inputting) override;
    void ShowTeamMessage(const TZamtrelTeamMessage &message, bool failed) override;

    // ITeamChatWindow
    QWidget *Widget() override { return this; }
    void CallTeamPageFunction(const QString &function, const QString &jsonArguments) override;
    bool StopWebFileMission(const QString &requestText) override;
    void StartWebUpload(const QString &requestText, const QString &teamId, const QString &fileName) override;

    void SetUser(const QString &loginName);
    void SetTeam(const QString &teamId);
    // Recompute the destination line, the hint bar and whether the window may be used.
    void RefreshLayout();
    // Recent history, then the queued unread messages (when the page is there, else queued in the view).
    void ShowPendingMessages();
    void ShowRecentHistory();
    // The send button.
    void Send();
    // "发送文件" and "传文件夹": the dialog, then the offer (nothing while not logged in).
    void SendFileAction();
    void SendFolderAction();
    TFileMissions &FileMissions() { return *m_files; }
    // The team bar in the side panel in place of the plain member list, its commands in the tool bar; the window
    // owns it. The bar it holds, if any.
    void PlaceTeamBar(QWidget *bar, const QList<QAction *> &commands);
    QWidget *TeamBar() const { return m_teamBar; }
    // The own user quit or disbanded the team: the window is no team window any more and closes without asking.
    void EndTeam();
    // The rest of the file road: the route of each file, the folder dialogs, offline files and team uploads.
    TTalkingFormFiles &FileRoad() { return *m_fileRoad; }

    // The dialogs of the file actions; tests answer them. Empty: cancelled.
    std::function<QString()> ChooseFileToSend;
    std::function<QString()> ChooseFolderToSend;
    // The picture file the picture button inserts; empty when cancelled.
    std::function<QString()> ChoosePictureToInsert;
    std::function<QString(const QString &suggested)> ChooseSaveFile;
    void ShowConnectionMode();
    // A shake of the contact arrived: at most one every 150 s is shown (true when this one was); the window comes
    // forward and trembles.
    bool ReceivedShake(qint64 nowMs);
    // The window trembles for a moment around where it stands.
    void ShakeWindow(bool received);
    // Sends existing files and offers existing folders dropped on the chat view (a team window takes files only);
    // nothing while the window's client is not logged in.
    void DropFiles(const QStringList &paths);
    // The sign-for message with that history id: asks the password, shows the text in its block and tells the sender.
    void SeePrivateMessage(const QString &historyId);
    // The memo link of a received block: its text goes to the user's memo on the server.
    void AddToWebRemark(const QString &blockId);

    // Parts for tests and the end-to-end run.
    TZamtrelRichEdit &Input() const { return *m_input; }
    TChatView &View() { return *m_view; }
    // The menus, the colour, background and shake, the side boxes.
    TTalkingFormCommands &CommandsUi() const { return *m_commandsUi; }
    TWebBrowserWithUI &Browser() const { return *m_browser; }
    QLabel &Destination() const { return *m_dest; }
    QWidget &HintBar() const { return *m_hintBar; }
    QLabel &HintLabel() const { return *m_hint; }
    QLabel &StateLine() const { return *m_state; }
    QLabel &SmsLink() const { return *m_smsLink; }
    QLabel &HeadImage() const { return *m_head; }
    QWidget &ClientArea() const { return *m_clientArea; }
    QCheckBox &SignFor() const { return *m_signFor; }
    QPushButton &SendButton() const { return *m_send; }
    bool IsWebBrowserReady() const { return m_view->IsReady(); }
    // Blocks appended so far (history, messages, notices), for tests and the bench.
    int BlockCount() const { return m_blocks; }
    // Voice, video and remote assistance; nil in a team window or without the program's media.
    TTalkingFormMedia *Media() const { return m_media.get(); }

signals:
    void pageReady();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TTalkingFormCommands;
    void buildWidgets();
    void buildLinks();
    void buildFileMissions();
    void applyBinding();
    void inputChanged();
    void replaceTypedShortcuts();
    QString inputFontText() const;
    void applyInputFont(const QString &fontText);
    // A message text as the chat view shows it: faces as pictures, and with requestMissing a placeholder for each
    // picture not here yet, asked of its sender once (author: the team member who wrote it).
    QString messageBodyHtml(const QString &text, const QString &author, const QString &idPrefix, bool requestMissing,
                            bool allowUrl);
    void inputCut();
    void showHeadImage(const QString &file);
    void appendNotice(const QString &text);
    void addMessageToDisplayer(const QString &senderLogin, const QString &senderName, const QString &fontText,
                               const QString &body, const QDateTime &time, bool receipt, bool timeout, bool grey,
                               bool allowUrl);
    QString senderName(const QString &login) const;
    void setCaptionText(const QString &caption);
    void clearTypingLine();

    ITalkingFormHost &m_host;
    bool m_isTeam = false;
    QString m_teamId;
    QString m_loginName;
    QString m_ownerLogin;
    const void *m_client = nullptr;
    QString m_caption;

    TSendThrottle m_throttle;
    TTypingNotifier m_typing;
    bool m_changeAttached = true;
    int m_blocks = 0;
    bool m_shown = false;
    bool m_released = false;
    quint64 m_nextId = 0;
    QString m_lastDestination;
    TShakeThrottle m_shakes;
    // The plain text of each received block, by block id, for the memo link.
    QHash<QString, QString> m_blockTexts;
    bool m_tellingTooLong = false;
    // Disabled by the main window while it logs in; the layout never enables the window past that.
    bool m_enabledByMain = true;

    QWidget *m_clientArea = nullptr;
    QLabel *m_dest = nullptr;
    QWidget *m_hintBar = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_smsLink = nullptr;
    TWebBrowserWithUI *m_browser = nullptr;
    QWidget *m_cover = nullptr;
    std::unique_ptr<TChatView> m_view;
    std::unique_ptr<TFileMissions> m_files;
    std::unique_ptr<TTalkingFormFiles> m_fileRoad;
    TZamtrelRichEdit *m_input = nullptr;
    QPushButton *m_send = nullptr;
    QCheckBox *m_signFor = nullptr;
    QLabel *m_state = nullptr;
    QToolButton *m_sendFile = nullptr;
    QToolButton *m_sendFolder = nullptr;
    QToolButton *m_uploadFile = nullptr;
    QToolButton *m_teamDisk = nullptr;
    QWidget *m_sidePanel = nullptr;
    QLabel *m_head = nullptr;
    QMovie *m_headMovie = nullptr;
    QLabel *m_sideTitle = nullptr;
    QLabel *m_sideText = nullptr;
    QLabel *m_memberCount = nullptr;
    QLabel *m_members = nullptr;
    QPointer<QWidget> m_teamBar;
    QTimer *m_clearTyping = nullptr;
    QColor m_inputColor = Qt::black;
    TTalkingFormCommands *m_commandsUi = nullptr;
    std::unique_ptr<TTalkingFormMedia> m_media; // last: its sessions go while the view is still there
};

} // namespace zam::app
