#pragma once

#include "controls/buttons/ZamtrelUserCard.h"
#include "gfx/TColor.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QPrinter;
class QStackedWidget;
class QToolButton;
class QWidget;

// The chat window's menu bar, tool buttons and popup menus, its colour, background and shake, the boxes of its side
// panel, and the floating video window. The window makes one when it is built; what these commands need of the
// program beyond the chat host comes through ITalkingFormCommands.
namespace zam::app {

class ITalkingFormHost;
class TTalkingForm;
class TSelBackForm;
class TVideoForm;

// Commands of the main window that the chat window's menus run.
enum class TMainCommand {
    OpenReceivedFilesFolder,
    MessageManager,
    CustomFacesManager,
    Sovik,
    Options,
    PersonalSettings,
    Help,
    About
};

class ITalkingFormCommands
{
public:
    virtual ~ITalkingFormCommands() = default;
    // The main window's colour: chat windows without a colour of their own take it.
    virtual TColor UIMainColor() const = 0;
    // The logged-in user's folder of settings files; empty while nobody is logged in.
    virtual QString UserFolder() const = 0;
    // Options the chat windows change; each is stored at once.
    virtual void SetInputFont(const QString &fontText) = 0;
    virtual void SetCtrlEnterSends(bool on) = 0;
    virtual void SetAlwaysOnTop(bool on) = 0;
    virtual bool CopyScreenHideForm() const = 0;
    virtual void SetCopyScreenHideForm(bool on) = 0;
    // The history manager showing the contact's (team false) or the team's history.
    virtual void ShowHistory(bool team, const QString &id) = 0;
    virtual void RunMainCommand(TMainCommand command) = 0;
    virtual void ShowUserInformation(const QString &login) = 0;
    virtual void ShowTeamOptions(const QString &teamId) = 0;
    // The card of a user the client knows; nothing otherwise.
    virtual std::optional<TUserCardInfo> UserCard(const QString &login) const = 0;
    // Whether the client holds the user yet, and asks for what it lacks of it (basic and detailed information).
    virtual bool RequestMissingUserInformation(const QString &login) = 0;
    // A shake to the contact over its chat link, counted on the server; raises with a text for the user when it
    // cannot go (not logged in).
    virtual void SendShake(const QString &login) = 0;
    // The main window's own-state commands, shown at the top of the own box's menu; none: the menu has no states.
    virtual QMenu *OwnStateMenu() { return nullptr; }
    // The add-face dialog preset with a picture, its name and shortcut; false where the program has none.
    virtual bool AddPictureToFaces(const QString &file, const QString &name, const QString &shortCut)
    {
        (void)file, (void)name, (void)shortCut;
        return false;
    }
    // The main window out of the way of a screen capture (to the tray, as its close does); nothing where none.
    virtual void HideMainWindowForCapture() {}
    // The position of the camera chosen in the audio/video settings (default first); 0 when none was chosen.
    virtual int CameraIndex() const { return 0; }
};

class TTalkingFormCommands : public QObject
{
    Q_OBJECT
public:
    // The program's side is asked of the host each time (it may come and go while the window stands).
    TTalkingFormCommands(TTalkingForm &form, ITalkingFormHost &host);
    ~TTalkingFormCommands() override;

    // The window was bound to its contact or team (again): the side boxes, the colour and background follow.
    void Bound();

    // Save the conversation; the file dialog is asked through ChooseSaveFile (tests answer it). The file is written
    // once the view gave its content; Saved reports the file or the error.
    void SaveConversation(bool html);
    std::function<QString(const QString &suggested, bool html)> ChooseSaveFile;
    std::function<void(const QString &file, const std::optional<QString> &error)> Saved;
    void PageSetup();
    void Print();
    // The print preview; tests replace the dialog's run (it gets the dialog, already filled).
    void PrintPreview();
    std::function<void(QWidget *dialog)> RunPreview;
    // The font dialog; tests answer it. Nothing: cancelled.
    void ChangeFont();
    std::function<std::optional<QFont>(const QFont &current)> ChooseFont;
    void ShowHistory();
    // The destination line's click: the contact's information or the team's details.
    void ShowDetails();
    void SetCtrlEnterSends(bool on);
    void ToggleAlwaysOnTop();
    void ToggleCopyScreenHideForm();

    // Window colour: the menu's entries come from the colour dialog's custom colours.
    TColor UIColor() const { return m_uiColor; }
    bool HasOwnColor() const { return m_hasOwnColor; }
    void ChooseColor(TColor colour);
    void LoadWindowColor();
    void SaveWindowColor();
    // "更多颜色": the colour dialog; tests answer it.
    std::function<std::optional<TColor>(TColor current)> ChooseMoreColor;
    QMenu *ColorMenu() const { return m_colorMenu; }
    // The main window's colour changed: followed unless this window has a colour of its own.
    void MainColorChanged(TColor colour);

    // Chat background: a picture file, empty for none.
    QString BackgroundImage() const { return m_background; }
    void SetBackgroundImage(const QString &file);
    void LoadBackgroundImage();
    void ShowBackgroundPicker();

    // Shakes: sending (refused too often and to an offline or hidden contact), and the notice and tremble of one
    // sent or received.
    void SendShake();
    void ShakeWindow(bool sent);
    // Every tremble step moves the window; tests see them.
    std::function<void(const QPoint &)> OnShakeStep;

    // The side boxes (contact windows): pages 0 head image, 1 card, 2 video.
    void ShowYourPage(int page);
    void ShowMyPage(int page);
    int YourPage() const;
    int MyPage() const;
    // A video frame of the contact: to the floating window when it is open, else to the contact's box.
    void ShowReceivedVideoImage(const QImage &frame);
    void ShowCapturedVideoImage(const QImage &frame);
    void ToggleVideoForm();
    TVideoForm *VideoForm() const;

    // Parts for tests.
    QMenuBar *MenuBar() const { return m_menuBar; }
    QMenu *ViewMenu() const { return m_viewMenu; }
    QMenu *InputMenu() const { return m_inputMenu; }
    QMenu *YourOptionsMenu() const { return m_yourMenu; }
    QMenu *MyOptionsMenu() const { return m_myMenu; }
    QAction *Action(const QString &name) const;
    QWidget *SidePanel() const { return m_sidePanel; }
    // Builds the view's menu for a right click (a picture under the pointer or not) without showing it.
    void PrepareViewMenu(const QString &picture, bool canCopy);

    // Pictures in the input box and the screen capture (TalkingFormPictures.cpp). The face number of the picture at
    // a point of the input box's viewport, -1 where there is none; the picture menu for the face (false: not one
    // of ours, the plain menu shows); the screen capture, with the window out of the way when the user wants it.
    int InputFaceAt(const QPoint &viewportPos) const;
    bool PrepareInputPictureMenu(int faceIndex);
    QMenu *InputPictureMenu() const { return m_inputPictureMenu; }
    void CaptureScreen();
    // Waits before the desktop is frozen, for the hidden windows to leave the screen (tests shorten it).
    int CaptureHideDelayMs = 300;

    // Video sizes of the side boxes and the session area (TalkingFormVideo.cpp): 0 small, 1 middle, 2 big.
    void SetYourVideoSize(int size);
    void SetMyVideoSize(int size);
    int YourVideoSize() const { return m_yourSize; }
    int MyVideoSize() const { return m_mySize; }
    // "画质调节": the camera's own settings; tests replace the dialog's run.
    void ShowCameraSettings();
    std::function<void(QWidget *dialog)> RunCameraSettings;
    // The voice menu of the microphone and speaker buttons ("停止发送语音数据"...): which of the two it opens for.
    QMenu *AudioMenu() const { return m_audioMenu; }
    void PrepareAudioMenu(bool microphone);
    // The microphone and the speaker of voice calls: one switch for all chat windows, kept until changed again.
    static bool MicrophoneOn();
    static bool SpeakerOn();
    void SetMicrophoneOn(bool on);
    void SetSpeakerOn(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A menu caption with the key it stands for shown at the right; the input box and the view handle the keys
    // themselves, so the menus only name them.
    static QString withKey(const QString &caption, const char *key);
    void buildActions();
    std::shared_ptr<QPrinter> printer();
    void buildMenuBar();
    void buildButtons();
    void buildViewMenu();
    void buildInputMenu();
    void buildSideBoxes();
    void buildColorMenu();
    void fillColorMenu();
    void applyColor(TColor colour);
    void applyBackground();
    void updateSideWidth();
    void refreshCards();
    void popupViewMenu(const QPoint &pos);
    void copyFromView();
    void saveViewPicture();
    void addViewPictureToFaces();
    void inform(const QString &text);
    QAction *addAction(const QString &name, const QString &caption, const std::function<void()> &run,
                       const QKeySequence &shortcut = {});

    TTalkingForm &m_form;
    ITalkingFormHost &m_host;
    QHash<QString, QAction *> m_actions;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_inputMenu = nullptr;
    QMenu *m_colorMenu = nullptr;
    QMenu *m_yourMenu = nullptr;
    QMenu *m_myMenu = nullptr;
    QList<QPointer<QAction>> m_stateItems;
    QAction *m_stateSeparator = nullptr;
    QActionGroup *m_sendKeys = nullptr;
    QToolButton *m_colorButton = nullptr;
    QToolButton *m_backgroundButton = nullptr;
    std::shared_ptr<QPrinter> m_printer;
    TColor m_uiColor = 0;
    bool m_hasOwnColor = false;
    QString m_background;
    qint64 m_lastShakeMs = 0;
    QString m_clickedPicture;
    // The side boxes.
    QWidget *m_sidePanel = nullptr;
    QWidget *m_yourBox = nullptr;
    QWidget *m_myBox = nullptr;
    QStackedWidget *m_yourPages = nullptr;
    QStackedWidget *m_myPages = nullptr;
    TZamtrelUserCard *m_yourCard = nullptr;
    TZamtrelUserCard *m_myCard = nullptr;
    QLabel *m_myHead = nullptr;
    QLabel *m_yourVideo = nullptr;
    QLabel *m_myVideo = nullptr;
    QAction *m_showVideoForm = nullptr;
    int m_yourNeed = 114;
    int m_myNeed = 114;
    bool m_yourVideoStarted = false;
    QTimer *m_userTimer = nullptr;
    QPointer<TVideoForm> m_videoForm;
    // Pictures in the input box and video sizes.
    void buildInputPictureMenu();
    void buildVideoItems();
    void refreshVideoItems();
    int videoNeed(int size) const { return size == 2 ? 340 : size == 1 ? 260 : 180; }
    // The width the session area's video needs while a call shows it; 0 without one.
    int sessionVideoNeed() const;
    void bindSessionArea();
    void buildAudioMenu();
    QMenu *m_audioMenu = nullptr;
    bool m_areaBound = false;
    QMenu *m_inputPictureMenu = nullptr;
    int m_clickedInputFace = -1;
    bool m_pictureFromInput = false;
    int m_yourSize = 0;
    int m_mySize = 0;
    bool m_myVideoStarted = false;
};

} // namespace zam::app
