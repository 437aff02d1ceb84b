// A one-to-one chat window's voice, video and remote assistance offscreen, over the media calls of the media tests'
// relay and the program's table of media events: the tool-bar commands start sessions and refuse a second one of a
// kind, the panels' links are the view's own commands and their clicks reach the sessions, an ended panel keeps its
// words without links, an invitation of the contact shows with accept and decline, and a team window has no media
// commands.
#include "../media/FakeMediaDevices.h"
#include "../media/RelayMediaHost.h"
#include "FakeChatHost.h"
#include "WebEngineSetup.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormCommands.h"
#include "app/chat/TalkingFormMedia.h"
#include "app/chat/media/ChatMediaSessions.h"
#include "app/chat/media/MediaEventBridge.h"
#include "app/chat/media/MediaSessionArea.h"
#include "app/chat/media/RemoteControlViewer.h"
#include "app/services/ClientEvents.h"
#include "client/media/AudioTransmitter.h"
#include "client/media/MediaCalls.h"
#include "common/TestUtil.h"
#include "controls/web/WebBrowserWithUI.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;

namespace {

struct MediaTools : ITalkingFormMedia
{
    explicit MediaTools(media::TMediaCalls &c)
        : calls(c)
    {
    }
    media::TMediaCalls &Calls() override { return calls; }
    QString PictureFolder() const override { return zamtest::sourceDir() + "/assets"; }
    media::TMediaCalls &calls;
};

// Two users over the relay: "me" with a chat window on "lisi", whose side answers through its own media calls.
struct MediaFormFixture : ::testing::Test
{
    RelayWorld world;
    RelayMediaHost ownHost{world, "me"};
    RelayMediaHost peerHost{world, "lisi"};
    FakeMediaDevices ownDevices, peerDevices;
    media::TMediaCalls ownCalls{ownHost, ownDevices, [] { return true; }};
    media::TMediaCalls peerCalls{peerHost, peerDevices, [] { return true; }};
    MediaTools tools{ownCalls};
    FakeChatHost host;
    std::unique_ptr<TTalkingForm> form;
    // The program's event bridge and table over the own client's events, as the media assembly makes them.
    TClientEvents events{ownHost.events};
    zam::Registrations tokens;

    void SetUp() override
    {
        ASSERT_TRUE(chatwintest::kEngineReady);
        host.users.insert("lisi", TChatUserFacts{"lisi", "李四", 1, {}, {}, false, {}});
        host.mediaTools = &tools;
        auto sessions = [this](const QString &login) -> chatmedia::TChatMediaSessions * {
            return form && form->Media() && login.compare(form->LoginName(), Qt::CaseInsensitive) == 0
                       ? form->Media()->Sessions()
                       : nullptr;
        };
        chatmedia::ListenMediaEvents(events, {sessions, sessions}, tokens);
    }
    void TearDown() override
    {
        tokens.clear();
        form.reset();
    }
    TTalkingForm &open(const QString &id = "lisi", bool team = false)
    {
        form = std::make_unique<TTalkingForm>(host, TOpenRequest{team, id, &host});
        form->resize(804, 585);
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }
    QString eval(const QString &js)
    {
        QVariant result;
        bool done = false;
        form->Browser().RunWithArguments(js, {}, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(zamtest::waitFor([&] { return done; }, 30000));
        return result.toString();
    }
    QString pageText() { return eval("return document.body.innerText;"); }
    // The href of the first link whose href holds part; empty when there is none.
    QString href(const QString &part)
    {
        return eval(QStringLiteral("var a = document.querySelector('a[href*=\"%1\"]');"
                                   "return a ? a.getAttribute('href') : '';")
                        .arg(part));
    }
    // Runs the command of that link, as a click on it does.
    bool clickLink(const QString &part)
    {
        const QString h = href(part);
        const qsizetype colon = h.indexOf(QLatin1Char(':'));
        return colon > 0 && form->View().DispatchCommand(QUrl::fromPercentEncoding(h.mid(colon + 1).toUtf8()));
    }
};

} // namespace

TEST_F(MediaFormFixture, ToolBarCommandsStartSessionsWhosePanelLinksAreTheViewsCommands)
{
    open();
    ASSERT_TRUE(zamtest::waitFor([&] { return form->IsWebBrowserReady(); }, 60000));
    ASSERT_TRUE(form->Media());
    auto *video = form->findChild<QToolButton *>("spbVideo");
    ASSERT_TRUE(video && form->findChild<QToolButton *>("spbAudio") &&
                form->findChild<QToolButton *>("spbRemoteControl"));

    video->click();
    ASSERT_TRUE(form->Media()->Sessions()->Mission(chatmedia::MediaKind::Video)) << "the sent invitation's mission";
    ASSERT_TRUE(zamtest::waitFor([&] { return pageText().contains("您已邀请 李四 开始视频对话"); }, 30000))
        << pageText().toStdString();
    const QString cancel = href("VHCancel_");
    EXPECT_TRUE(cancel.startsWith("zamtrel:VHCancel_")) << cancel.toStdString() << ": a command of the view";

    // A second video session in the same window is refused with the Part's words; nothing more is sent.
    video->click();
    EXPECT_EQ(host.informed, QStringList{"提示:请先结束当前窗口中的已存在的视频对话任务"});

    // The panel's cancel: the session ends and the panel keeps its words without the link.
    ASSERT_TRUE(clickLink("VHCancel_"));
    EXPECT_FALSE(form->Media()->Sessions()->Mission(chatmedia::MediaKind::Video));
    ASSERT_TRUE(zamtest::waitFor([&] { return pageText().contains("（已取消）"); }, 30000)) << pageText().toStdString();
    EXPECT_TRUE(href("VHCancel_").isEmpty()) << "frozen: no link left";
    EXPECT_TRUE(pageText().contains("您已邀请 李四 开始视频对话，请等待回应或 取消 该邀请。"))
        << pageText().toStdString();

    // Accepted by the contact, the session has "结束视频对话(&S)", which ends it.
    video->click();
    ASSERT_TRUE(zamtest::waitFor([&] { return peerCalls.FindVideo("me") != nullptr; }, 15000));
    peerCalls.AcceptVideoTransmite("me");
    QAction *stop = form->Media()->StopVideoAction();
    ASSERT_TRUE(zamtest::waitFor([&] { return stop->isVisible(); }, 15000));
    EXPECT_TRUE(form->Media()->Sessions()->Area()->YourVideo()->actions().contains(stop)) << "the video view's menu";
    stop->trigger();
    EXPECT_FALSE(form->Media()->Sessions()->Mission(chatmedia::MediaKind::Video));
    EXPECT_FALSE(stop->isVisible());
    EXPECT_TRUE(form->Media()->VideoAction()->isEnabled()) << "our own stop: the command at once";
    ASSERT_TRUE(zamtest::waitFor([&] { return pageText().contains("（已结束）"); }, 30000)) << pageText().toStdString();
}

TEST_F(MediaFormFixture, TheContactsInvitationShowsWithAcceptAndDeclineAndTheAcceptConnects)
{
    open();
    ASSERT_TRUE(zamtest::waitFor([&] { return form->IsWebBrowserReady(); }, 60000));
    peerCalls.RequestAudioTransmite("me");
    ASSERT_TRUE(zamtest::waitFor([&] { return pageText().contains("李四 邀请您开始音频对话"); }, 30000))
        << pageText().toStdString();
    EXPECT_FALSE(href("AHDecline_").isEmpty());
    ASSERT_TRUE(clickLink("AHAccept_"));
    ASSERT_TRUE(zamtest::waitFor([&] { return pageText().contains("正在与 李四 进行音频对话"); }, 30000))
        << pageText().toStdString();
    EXPECT_TRUE(form->Media()->Sessions()->Area()->VoiceShown()) << "speaker and microphone in the side panel";
    EXPECT_FALSE(form->Media()->StopVideoAction()->isVisible()) << "no video session: no command to end one";
    EXPECT_TRUE(form->Media()->Sessions()->Area()->isVisibleTo(form.get()));
    form->grab().save(chatwintest::artifactDir() + "/talking-form-voice.png");

    // Closing the window ends the call: the contact hears the stop.
    bool stopped = false;
    peerHost.events.OnGettedStopAudioTransmite = [&](QObject *, const QString &, bool) { stopped = true; };
    form.reset();
    EXPECT_TRUE(zamtest::waitFor([&] { return stopped; }, 15000));
}

TEST_F(MediaFormFixture, ATeamWindowHasNoMediaCommands)
{
    host.teams.insert("t1", TChatTeamFacts{});
    open("t1", true);
    EXPECT_EQ(form->Media(), nullptr);
    EXPECT_EQ(form->findChild<QToolButton *>("spbVideo"), nullptr);
}

// The voice buttons open the voice menu: the microphone's items for the microphone, the speaker's for the speaker,
// each enabled only where it changes something; stopping sends no more of the microphone in the running call, and the
// switch holds for the next call too until it is turned back.
TEST_F(MediaFormFixture, TheVoiceButtonsOpenTheVoiceMenuWhoseSwitchesHoldForEveryCall)
{
    open();
    ASSERT_TRUE(zamtest::waitFor([&] { return form->IsWebBrowserReady(); }, 60000));
    form->findChild<QToolButton *>("spbAudio")->click();
    ASSERT_TRUE(zamtest::waitFor([&] { return peerCalls.FindAudio("me") != nullptr; }, 15000));
    peerCalls.AcceptAudioTransmite("me");
    chatmedia::TMediaSessionArea *area = form->Media()->Sessions()->Area();
    ASSERT_TRUE(zamtest::waitFor([&] { return area->VoiceShown(); }, 15000));
    TTalkingFormCommands &ui = form->CommandsUi();

    struct Case
    {
        bool microphone;
        QStringList items;
    };
    for (const Case &c : {Case{true, {"停止发送语音数据(&S)", "恢复发送语音数据(&O)", "-", "结束音频对话(&T)"}},
                          Case{false, {"停止接收语音数据(&S)", "恢复接收语音数据(&O)", "-", "结束音频对话(&T)"}}}) {
        QToolButton *button = c.microphone ? area->MicrophoneButton() : area->SpeakerButton();
        button->click();
        QMenu *menu = ui.AudioMenu();
        ASSERT_TRUE(menu->isVisible()) << c.microphone;
        QStringList items;
        for (QAction *a : menu->actions())
            if (a->isVisible())
                items << (a->isSeparator() ? "-" : a->text());
        EXPECT_EQ(items, c.items);
        EXPECT_FALSE(menu->actions().value(c.microphone ? 3 : 1)->isEnabled()) << "on already: no resume";
        EXPECT_TRUE(menu->actions().value(c.microphone ? 2 : 0)->isEnabled());
        if (c.microphone) {
            QCoreApplication::processEvents();
            menu->grab().save(QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")).isEmpty()
                                  ? QDir::tempPath() + "/menu-microphone.png"
                                  : QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) +
                                        "/artifacts/chatcmds/menu-microphone.png");
        }
        menu->hide();
    }

    media::TAudioTransmitter *call = ownCalls.FindAudio("lisi");
    ASSERT_TRUE(call);
    ui.Action("miCloseMic")->trigger();
    EXPECT_FALSE(TTalkingFormCommands::MicrophoneOn());
    EXPECT_FALSE(call->MicEnabled) << "the running call sends no more voice";
    EXPECT_TRUE(call->SpeakerEnabled);
    ui.PrepareAudioMenu(true);
    EXPECT_TRUE(ui.Action("miOpenMic")->isEnabled());
    EXPECT_FALSE(ui.Action("miCloseMic")->isEnabled());
    ui.PrepareAudioMenu(false);
    ui.Action("miCloseSpeak")->trigger();
    EXPECT_FALSE(call->SpeakerEnabled);

    // The menu's end of the call, then a new call: it opens with the switches as they were left.
    ui.Action("miStopAudioTransmite")->trigger();
    EXPECT_FALSE(form->Media()->Sessions()->Mission(chatmedia::MediaKind::Audio));
    ASSERT_TRUE(zamtest::waitFor([&] { return !area->VoiceShown(); }, 15000));
    form->findChild<QToolButton *>("spbAudio")->click();
    ASSERT_TRUE(zamtest::waitFor([&] { return peerCalls.FindAudio("me") != nullptr; }, 15000));
    peerCalls.AcceptAudioTransmite("me");
    ASSERT_TRUE(zamtest::waitFor([&] { return area->VoiceShown(); }, 15000));
    call = ownCalls.FindAudio("lisi");
    ASSERT_TRUE(call);
    EXPECT_FALSE(call->MicEnabled);
    EXPECT_FALSE(call->SpeakerEnabled);
    ui.PrepareAudioMenu(true);
    ui.Action("miOpenMic")->trigger();
    ui.PrepareAudioMenu(false);
    ui.Action("miOpenSpeak")->trigger();
    EXPECT_TRUE(call->MicEnabled && call->SpeakerEnabled);
    EXPECT_TRUE(TTalkingFormCommands::MicrophoneOn() && TTalkingFormCommands::SpeakerOn());
}

// A running video call's views take the size chosen in the boxes' menus, the side panel widens for them, and both
// menus offer the photo, the size and the end of the call while it runs.
TEST_F(MediaFormFixture, AVideoCallsViewsTakeTheSizeChosenInTheBoxesMenus)
{
    open();
    ASSERT_TRUE(zamtest::waitFor([&] { return form->IsWebBrowserReady(); }, 60000));
    TTalkingFormCommands &ui = form->CommandsUi();
    chatmedia::TMediaSessionArea *area = form->Media()->Sessions()->Area();
    form->findChild<QToolButton *>("spbVideo")->click();
    ASSERT_TRUE(zamtest::waitFor([&] { return peerCalls.FindVideo("me") != nullptr; }, 15000));
    peerCalls.AcceptVideoTransmite("me");
    ASSERT_TRUE(zamtest::waitFor([&] { return area->VideoShown(); }, 15000));

    ui.YourOptionsMenu()->popup(form->mapToGlobal(QPoint(600, 100)));
    QStringList items;
    for (QAction *a : ui.YourOptionsMenu()->actions())
        if (a->isVisible() && !a->isSeparator())
            items << a->text();
    ui.YourOptionsMenu()->hide();
    for (const char *item : {"拍照(&S)...", "查看视频图像大小", "结束视频对话(&S)"})
        EXPECT_TRUE(items.contains(QString::fromUtf8(item))) << item << " in " << items.join("|").toStdString();

    ui.Action("miYourVideoBigSize")->trigger();
    ASSERT_TRUE(zamtest::waitFor([&] { return ui.YourVideoSize() == 2; }, 5000));
    EXPECT_EQ(area->YourVideo()->size(), QSize(320, 240));
    EXPECT_GE(ui.SidePanel()->width(), 340);
    ui.Action("miYourVideoMiddleSize")->trigger();
    ASSERT_TRUE(zamtest::waitFor([&] { return ui.YourVideoSize() == 1; }, 5000));
    EXPECT_EQ(area->YourVideo()->size(), QSize(240, 180));
    EXPECT_EQ(ui.SidePanel()->width(), 260);
    form->Media()->StopVideoAction()->trigger();
    ASSERT_TRUE(zamtest::waitFor([&] { return !area->VideoShown(); }, 15000));
    EXPECT_EQ(ui.SidePanel()->width(), 200) << "the card's width again once the call's video is gone";
}
