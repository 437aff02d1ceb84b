// The missions' panels, the state machine of a session as the chat window drives it, and the grant rules of remote
// control, over a page of our own and a port that answers as the client does.

#include "ChatMediaKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

namespace {

// Drives one chat window's media sessions, for a contact called bob, with scripted events and
// clicked links, then checks the html written to the page, the calls recorded by the port, the
// counters reported to the window and the mission's state. Time in these tests moves through Qt's
// event loop, so the cases about the three-second hold and the timeouts have to pump events, while
// the others run straight through. A session counts as over when Mission() of its kind gives null,
// so a test must read ids and links while the mission still exists.
class Missions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakePictures(dir.path());
        window.folder = dir.path();
        // The port is built before the sessions it reports to, so the pointer can be set only
        // here. Tests that feed the events by hand set it back to null, which keeps the port's own
        // answers from mixing with theirs.
        port.sessions = &sessions;
    }

    // Needs a live mission of the kind, since its id is read without a null check. The id is that
    // of the current mission, so a link built earlier goes stale as soon as a new invitation
    // replaces that mission.
    QString link(MediaKind k, const QString &op)
    {
        return TMediaMission::LinkPrefix(k) + op + "_" + sessions.Mission(k)->ID();
    }
    // Gives the picture's address in the form in which the panels write it into an img tag, a file
    // URL under the window's folder.
    QString pic(const QString &name) { return QUrl::fromLocalFile(dir.path() + "/Images/" + name).toString(); }

    // One step of a script: what the chat window is told, or a link the user clicks.
    void run(MediaKind k, const QString &step)
    {
        if (step == "got-request")
            sessions.OnGettedRequest(k);
        else if (step == "sent-request")
            sessions.OnSendedRequest(k);
        else if (step == "cancel")
            sessions.OnGettedCancel(k);
        else if (step.startsWith("response:"))
            sessions.OnGettedResponse(k, step.endsWith('1'));
        else if (step == "connected")
            sessions.OnGettedConnected(k);
        else if (step.startsWith("stop:"))
            sessions.OnGettedStop(k, step.endsWith('1'));
        else if (step == "screen")
            sessions.OnScreenSize(800, 600);
        else if (step.startsWith("link:"))
            EXPECT_TRUE(sessions.DispatchLink(link(k, step.mid(5)))) << step.toStdString();
        else
            FAIL() << "unknown step " << step.toStdString();
    }

    // The order of these members matters: the sessions are built from the four above them and keep
    // working with the window, page and port, so they are declared last and are destroyed first.
    QTemporaryDir dir;
    TextPage page;
    RecordingWindow window;
    EchoPort port;
    TChatMediaSessions sessions{window, page, port, "bob", dir.path(), nullptr, NoMixer};
};

using State = TMediaMission::State;

} // namespace

// Checks the full markup once for an invitation sent, then just the inner text for one received.
// Later updates find the panel by the element ids "Image_" and "Action" plus the mission's id, so
// a changed id would break them as well as this comparison.
TEST_F(Missions, RemoteAssistanceInvitationPanelsAreWrittenWordForWord)
{
    sessions.OnSendedRequest(MediaKind::RemoteControl);
    // The id exists only after the request has created the mission, and the expected html needs it
    // in three places: the picture, the text and the cancel link.
    const QString id = sessions.Mission(MediaKind::RemoteControl)->ID();
    EXPECT_EQ(page.html,
              "<table width=\"100%\" style=\"font-size:9pt;border:0px; padding:2px; color:#000000; "
              "margin-top:2px;margin-bottom:5px;\"><tr><td><img id=\"Image_" +
                  id + "\" src=\"" + pic("RemoteControl.ico") + "\" align=\"absmiddle\"> <span id=\"Action" + id +
                  "\" >您已邀请 鲍勃 开始远程协助，请等待回应或 <a href=\"RCCancel_" + id +
                  "\" title=\"取消远程协助邀请\">取消</a> 该邀请。</span><hr width=\"68\" noshade size=\"1px\" "
                  "color=\"#ABABAB\" align=\"left\"></td></tr></table>");

    page.html.clear();
    sessions.OnGettedRequest(MediaKind::Video);
    const QString vid = sessions.Mission(MediaKind::Video)->ID();
    EXPECT_EQ(page.Inner("Action" + vid), "鲍勃 邀请您开始视频对话，您可以选择 <a href=\"VHAccept_" + vid +
                                              "\" title=\"接受视频对话邀请\">接受</a> 或 <a href=\"VHDecline_" + vid +
                                              "\" title=\"拒绝视频对话邀请\">拒绝</a> 该邀请。");
    // The video picture is written with its own size and alignment, 12 by 12 and "texttop", where
    // the remote control icon above has "absmiddle" and no size.
    EXPECT_TRUE(page.html.contains("src=\"" + pic("Video.gif") + "\" align=\"texttop\" width=\"12\" height=\"12\"> "));
    EXPECT_EQ(window.attention, 0) << "the main window draws attention to an incoming request";
}

// Each row: a script of events and clicks on one kind of session, then what must hold.
struct Row
{
    const char *name;
    MediaKind kind;
    // The steps use the words understood by Missions::run and are run in order. A link step needs
    // a mission that is still alive at that point.
    QStringList script;
    bool alive;           // the window still has a mission of the kind
    State state;          // its state, when alive
    QStringList calls;    // the client calls made
    QStringList shown;    // texts now on the page
    QStringList gone;     // texts no longer on the page
    QStringList counters; // usage counters reported (durations as "0": the sessions here last no second)
};

// One sessions object serves the whole table, so a row may start only after the missions left by
// the previous row are gone and their traces are wiped. Calls and counters are compared as
// complete lists, so an unexpected extra call fails a row just as a missing one does.
TEST_F(Missions, SessionsMoveThroughTheirStatesAsTheWindowIsTold)
{
    // The rows fix when usage is counted. A voice call counts on acceptance: "accepted, still
    // connecting" already has Inc_Log_AudioTimes(1), and the length follows at the end. The viewer
    // of remote assistance counts on the screen size, so "viewer waits for the screen" stays in
    // Accepted with no counter although it was told "connected". The texts also differ by who ends
    // a session: the sentence naming the contact appears when the contact hangs up and is listed
    // as gone when the user does.
    const Row rows[] = {
        {"voice accepted here, hung up by the contact",
         MediaKind::Audio,
         {"got-request", "link:Accept", "connected", "stop:0"},
         false,
         State::Ended,
         {"AH:Accept"},
         {"正在与 鲍勃 进行音频对话... 结束 。<font color=\"#990000\">（已结束）</font>", "鲍勃 结束了本次音频对话。"},
         {"AHAccept_", "AHDecline_", "AHStop_"},
         {"Inc_Log_AudioTimes(1)", "Inc_Log_AudioLength(0)"}},
        {"voice declined here",
         MediaKind::Audio,
         {"got-request", "link:Decline"},
         false,
         State::Ended,
         {"AH:Refuse"},
         {"该邀请。<font color=\"#990000\">（已拒绝）</font>", "AudioClose.gif"},
         {"AHAccept_"},
         {}},
        {"video hung up here",
         MediaKind::Video,
         {"sent-request", "response:1", "connected", "link:Stop"},
         false,
         State::Ended,
         {"VH:Stop"},
         {"（已结束）", "鲍勃 接受了您的视频对话邀请。"},
         {"结束了本次视频对话"},
         {"Inc_Log_VideoTimes(1)", "Inc_Log_VideoLength(0)"}},
        {"video invitation withdrawn here",
         MediaKind::Video,
         {"sent-request", "link:Cancel"},
         false,
         State::Ended,
         {"VH:Cancel"},
         {"（已取消）", "VideoClose.gif"},
         {"取消了对您", "VHCancel_"},
         {}},
        {"video refused by the contact",
         MediaKind::Video,
         {"sent-request", "response:0"},
         false,
         State::Ended,
         {},
         {"（已被拒绝）", "鲍勃 拒绝了您的视频对话邀请。"},
         {},
         {}},
        {"voice invitation withdrawn by the contact",
         MediaKind::Audio,
         {"got-request", "cancel"},
         false,
         State::Ended,
         {},
         {"鲍勃 取消了对您音频对话邀请。", "（已取消）"},
         {"AHAccept_"},
         {}},
        {"accepted, still connecting",
         MediaKind::Audio,
         {"got-request", "link:Accept"},
         true,
         State::Accepted,
         {"AH:Accept"},
         {"正在与 鲍勃 建立音频对话连接... <a href=\"AHStop_"},
         {"AHAccept_"},
         {"Inc_Log_AudioTimes(1)"}},
        {"busy: the contact calls again during a call",
         MediaKind::Audio,
         {"got-request", "link:Accept", "connected", "got-request"},
         true,
         State::InvitationReceived,
         {"AH:Accept"},
         {"（已结束）", "邀请您开始音频对话"},
         {"结束了本次音频对话"},
         {"Inc_Log_AudioTimes(1)", "Inc_Log_AudioLength(0)"}},
        {"the contact invites while our invitation waits",
         MediaKind::Video,
         {"sent-request", "got-request"},
         true,
         State::InvitationReceived,
         {},
         {"（已取消）", "邀请您开始视频对话"},
         {},
         {}},
        {"sharer confirms and shares",
         MediaKind::RemoteControl,
         {"sent-request", "response:1", "connected", "link:SendAccept"},
         true,
         State::Running,
         {"RC:StartSendScreen"},
         {"鲍勃 正在查看您的桌面。", "正在与 鲍勃 进行远程协助... <a href=\"RCStop_"},
         {"RCSendAccept_", "RCSendDecline_"},
         {"Inc_Log_SendRemoteControlTimes()"}},
        {"sharer declines at the confirmation",
         MediaKind::RemoteControl,
         {"sent-request", "response:1", "connected", "link:SendDecline"},
         false,
         State::Ended,
         {"RC:Stop"},
         {"再次确认 接受 或 拒绝 该邀请。<font color=\"#990000\">（已拒绝）</font></span>",
          "建立远程协助连接... 结束 。<font color=\"#990000\">（已拒绝）</font></span>", "RemoteControlClose.gif"},
         {"RCSendAccept_"},
         {"Inc_Log_SendRemoteControlLength(0)"}},
        {"viewer connects on the screen size, contact stops",
         MediaKind::RemoteControl,
         {"got-request", "link:Accept", "screen", "stop:0"},
         false,
         State::Ended,
         {"RC:Accept"},
         {"鲍勃 结束了本次远程协助。"},
         {"RCStop_"},
         {"Inc_Log_RecvRemoteControlTimes()", "Inc_Log_RecvRemoteControlLength(0)"}},
        {"viewer waits for the screen",
         MediaKind::RemoteControl,
         {"got-request", "link:Accept", "connected"},
         true,
         State::Accepted,
         {"RC:Accept"},
         {"建立远程协助连接"},
         {"再次确认"},
         {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        page.html.clear();
        port.calls.clear();
        window.counters.clear();
        // Rows that end alive, such as "accepted, still connecting", leave a mission behind, and a
        // request arriving on top of it would write a closing panel into the next row's page.
        for (MediaKind k : {MediaKind::Audio, MediaKind::Video, MediaKind::RemoteControl})
            if (sessions.Mission(k))
                sessions.Disconnect(k);
        // Disconnecting makes calls, counters and page text of its own, so the records are emptied
        // after it, just before the script starts.
        port.calls.clear();
        window.counters.clear();
        page.html.clear();
        for (const QString &step : r.script)
            run(r.kind, step);
        // Read after the whole script, because an ended mission is no longer held and an earlier
        // pointer could refer to a replaced one.
        TMediaMission *m = sessions.Mission(r.kind);
        EXPECT_EQ(m != nullptr, r.alive);
        // Ended rows carry State::Ended only to fill the field; there is no mission left to ask.
        // The casts to int let a failure print plain numbers.
        if (m && r.alive) {
            EXPECT_EQ(int(m->state()), int(r.state));
        }
        EXPECT_EQ(port.calls, r.calls);
        for (const QString &t : r.shown)
            EXPECT_TRUE(page.html.contains(t)) << t.toStdString() << "\n" << page.html.toStdString();
        // Link targets are joined into one string so that a prefix such as "AHAccept_" can be
        // searched for without knowing the id after it.
        const QString links = page.Links().join(' ');
        // The list of gone texts holds two sorts. An entry ending in '_' is a link prefix and is
        // looked up among the clickable links by the second loop; any other entry is a sentence
        // that must not stand in the page at all, which this loop checks.
        for (const QString &t : r.gone)
            EXPECT_FALSE(page.html.contains(t) && !t.endsWith('_')) << t.toStdString();
        for (const QString &t : r.gone)
            if (t.endsWith('_'))
                EXPECT_FALSE(links.contains(t)) << t.toStdString() << " still offered: " << links.toStdString();
        EXPECT_EQ(window.counters, r.counters);
    }
}

// DispatchLink answers true when the link belongs to the media sessions, whether or not it still
// has an effect, and false when somebody else should handle the navigation. The port's calls show
// whether something was really done.
TEST_F(Missions, ALinkOfAnOlderPanelOrAnotherWindowOnlyCancelsItsNavigation)
{
    sessions.OnGettedRequest(MediaKind::Audio);
    // Saved before the second request, which replaces the mission and its id. Building the link
    // afterwards would give a valid one and the test would prove nothing.
    const QString old = link(MediaKind::Audio, "Accept");
    sessions.OnGettedRequest(MediaKind::Audio);
    EXPECT_TRUE(sessions.DispatchLink(old));
    EXPECT_TRUE(sessions.DispatchLink("ahaccept_1")); // no such mission id
    EXPECT_TRUE(port.calls.isEmpty());
    EXPECT_FALSE(sessions.DispatchLink("TFAccept_1")); // a file link is not ours
    EXPECT_FALSE(sessions.DispatchLink("https://example.org/x"));
    // Prefixes and ids without regard to case, and a link resolved against the page's address.
    EXPECT_TRUE(sessions.DispatchLink("about:blank/" + link(MediaKind::Audio, "Accept").toLower()));
    // One call for the three Accept links tried: the outdated link and the unknown id before it
    // left no trace.
    EXPECT_EQ(port.calls, QStringList{"AH:Accept"});
}

// The same call is stopped twice, first by the user and then by the contact. Both go through an
// accepted invitation, so the side that stops is the difference under test.
TEST_F(Missions, AContactsStopHoldsTheVideoCommandThreeSecondsOurOwnDoesNot)
{
    QSignalSpy spy(&sessions, &TChatMediaSessions::VideoCommandEnabledChanged);
    sessions.OnSendedRequest(MediaKind::Video);
    sessions.OnGettedResponse(MediaKind::Video, true);
    ASSERT_TRUE(sessions.DispatchLink(link(MediaKind::Video, "Stop")));
    EXPECT_TRUE(sessions.VideoCommandEnabled());

    sessions.OnSendedRequest(MediaKind::Video);
    sessions.OnGettedResponse(MediaKind::Video, true);
    // Forgets the changes reported during the first call, so that the spy holds only what belongs
    // to the contact's stop.
    spy.clear();
    sessions.OnGettedStop(MediaKind::Video, false);
    EXPECT_FALSE(sessions.VideoCommandEnabled());
    // The command was switched off during OnGettedStop, before this wait began, and wait() needs a
    // signal that arrives while it runs. It therefore returns on the switch back, with 6000 ms
    // allowed for a hold of three seconds.
    ASSERT_TRUE(spy.wait(6000));
    EXPECT_TRUE(sessions.VideoCommandEnabled());
}

// Ending a session must not depend on finding its panel. With the page emptied, the element to
// update is missing, and the mission still has to go, both for a running call that is stopped and
// for an invitation that is withdrawn.
TEST_F(Missions, ABrokenPanelNeverKeepsASessionAlive)
{
    sessions.OnGettedRequest(MediaKind::Audio);
    sessions.OnGettedResponse(MediaKind::Audio, true);
    sessions.OnGettedConnected(MediaKind::Audio);
    page.html.clear(); // the view was reloaded: no panel to update
    // No remote control mission exists here, so an offer of control has nothing to attach to; it
    // must pass without disturbing the voice call.
    sessions.OnControlRequest();
    sessions.OnGettedStop(MediaKind::Audio, false);
    EXPECT_EQ(sessions.Mission(MediaKind::Audio), nullptr);
    // The voice controls stay where the stop could not be shown, as the window's rules say.
    sessions.OnGettedRequest(MediaKind::Video);
    page.html.clear();
    sessions.OnGettedCancel(MediaKind::Video);
    EXPECT_EQ(sessions.Mission(MediaKind::Video), nullptr);
}

TEST_F(Missions, AContactsNameIsKeptAsTextWhenAPanelIsFrozen)
{
    window.name = "&lt;b&gt;Bob&lt;/b&gt;"; // the window passes the name escaped
    sessions.OnGettedRequest(MediaKind::Audio);
    sessions.DispatchLink(link(MediaKind::Audio, "Decline"));
    // Freezing a panel turns its links into plain text. Were the text read out decoded and written
    // back as it is, "&lt;b&gt;" would come back as a real tag, so the name has to stay escaped
    // through the rewrite.
    EXPECT_FALSE(page.html.contains("<b>Bob")) << page.html.toStdString();
    EXPECT_TRUE(page.html.contains("&lt;b&gt;Bob&lt;/b&gt; 邀请您开始音频对话"));
}

// ---- control of the sharer's desktop ----

namespace {

// The viewer's side of a running session, and the steps of control that reach it.
struct GrantRow
{
    const char *name;
    // True sets up the side that sees the other's desktop, false the side that shares its own.
    bool viewer;
    QStringList steps; // offer, answer:1/0, grant:1/0, cancel
    // Covers both results of SendInput: the value it returns and whether one record reaches the
    // port.
    bool inputLeaves;
};

} // namespace

// Follows the grant through its steps. An offer and the viewer's answer are not enough; the
// sharer's confirmation, "grant:1", opens the way for input, and a cancel closes it until the
// whole sequence has been gone through again.
TEST_F(Missions, InputLeavesTheViewerOnlyWhileTheSharerGrantsControl)
{
    const GrantRow rows[] = {
        {"no offer yet", true, {}, false},
        {"offered", true, {"offer"}, false},
        {"offer taken up, sharer not yet confirmed", true, {"offer", "answer:1"}, false},
        {"granted", true, {"offer", "answer:1", "grant:1"}, true},
        {"granted, then refused at confirmation", true, {"offer", "answer:1", "grant:0"}, false},
        {"granted, then released", true, {"offer", "answer:1", "grant:1", "cancel"}, false},
        {"granted again after a release",
         true,
         {"offer", "answer:1", "grant:1", "cancel", "offer", "answer:1", "grant:1"},
         true},
        {"offer refused by the viewer", true, {"offer", "answer:0"}, false},
        {"the sharer never sends input", false, {"offer", "answer:1", "grant:1"}, false},
    };
    for (const GrantRow &r : rows) {
        SCOPED_TRACE(r.name);
        port.sessions = nullptr; // the steps come as events here
        // Ends the session of the previous row so that no grant is carried over into this one.
        if (sessions.Mission(MediaKind::RemoteControl))
            sessions.OnGettedStop(MediaKind::RemoteControl, true);
        // The two sides reach a running session differently: the viewer by receiving the screen
        // size, which also creates its Viewer(), the sharer by being connected and clicking its
        // own confirmation.
        if (r.viewer) {
            sessions.OnGettedRequest(MediaKind::RemoteControl);
            sessions.OnGettedResponse(MediaKind::RemoteControl, true);
            sessions.OnScreenSize(640, 480);
        } else {
            sessions.OnSendedRequest(MediaKind::RemoteControl);
            sessions.OnGettedResponse(MediaKind::RemoteControl, true);
            sessions.OnGettedConnected(MediaKind::RemoteControl);
            sessions.DispatchLink(link(MediaKind::RemoteControl, "SendAccept"));
        }
        for (const QString &s : r.steps) {
            if (s == "offer")
                sessions.OnControlRequest();
            else if (s.startsWith("answer:"))
                sessions.OnControlResponse(s.endsWith('1'));
            else if (s.startsWith("grant:"))
                sessions.OnBeControlResponse(s.endsWith('1'));
            else if (s == "cancel")
                sessions.OnControlCancelled();
        }
        // Emptied right before the attempt, so the size compared below is 1 or 0 for this single
        // mouse move.
        port.sent.clear();
        const bool sent =
            sessions.SendInput(zam::media::RemoteInputRecord::Mouse(zam::media::RemoteInputRecord::MouseMove, 10, 10));
        EXPECT_EQ(sent, r.inputLeaves);
        EXPECT_EQ(port.sent.size(), r.inputLeaves ? 1u : 0u);
        if (r.viewer) {
            ASSERT_TRUE(sessions.Viewer());
            EXPECT_EQ(sessions.Viewer()->Controlled(), r.inputLeaves);
            EXPECT_EQ(sessions.Viewer()->StateText(), r.inputLeaves ? "控制中。" : "未被控制。");
        }
    }
    // After the table no remote control session is left, and input without a session must be
    // turned down rather than reach for a missing viewer.
    sessions.OnGettedStop(MediaKind::RemoteControl, false);
    EXPECT_EQ(sessions.Viewer(), nullptr);
    EXPECT_FALSE(sessions.SendInput({}));
}

// Goes through the sharer's side with links and buttons. Clicking a confirmation too early is
// accepted as a link but must make no call, which is why the list of calls is compared and not
// just the result of DispatchLink.
TEST_F(Missions, OnlyTheSharersOwnConfirmationOfATakenUpOfferGrantsControl)
{
    sessions.OnSendedRequest(MediaKind::RemoteControl);
    sessions.OnGettedResponse(MediaKind::RemoteControl, true);
    sessions.OnGettedConnected(MediaKind::RemoteControl);
    // A confirmation link before the screen is shared, or before the viewer took the offer up, grants nothing.
    port.calls.clear();
    EXPECT_TRUE(sessions.DispatchLink(link(MediaKind::RemoteControl, "ControlReAccept")));
    sessions.DispatchLink(link(MediaKind::RemoteControl, "SendAccept"));
    sessions.OnControlRequest();
    EXPECT_TRUE(sessions.DispatchLink(link(MediaKind::RemoteControl, "ControlReAccept")));
    // The two early confirmations left nothing behind: starting the screen is the sole call, with
    // no RC:AcceptBeControlled.
    EXPECT_EQ(port.calls, QStringList{"RC:StartSendScreen"});

    // The whole hand-over: offer, the viewer's answer, the sharer's confirmation, then the sharer takes it back with
    // the release button of its window.
    port.calls.clear();
    sessions.SetControl();
    sessions.OnControlResponse(true); // the viewer took it up
    // Fetched after the viewer's answer because an offer has its own element id, and SetControl
    // has just made a new offer after the one above.
    const QString confirm = sessions.Mission(MediaKind::RemoteControl)->ControlElementID();
    EXPECT_TRUE(page.Inner(confirm).contains("鲍勃 已接受您的控制邀请，请再次确认"));
    sessions.DispatchLink(link(MediaKind::RemoteControl, "ControlReAccept"));
    EXPECT_EQ(sessions.Area()->ControlState(), "控制中。");
    // The click runs the button's handler before returning, so the cancel call and the new state
    // can be checked at once without pumping events.
    sessions.Area()->ReleaseControlButton()->click();
    EXPECT_EQ(port.calls, (QStringList{"RC:RequestControl", "RC:AcceptBeControlled", "RC:CancelControl"}));
    EXPECT_EQ(sessions.Area()->ControlState(), "未被控制。");
    // The release leaves two marks: the confirmation's own element is overwritten, and a separate
    // notice is added at the very end of the page.
    EXPECT_EQ(page.Inner(confirm), "控制已取消");
    EXPECT_TRUE(page.html.endsWith("控制已取消或已释放。</div>"));
}

TEST_F(Missions, ASecondOfferMarksTheFirstCancelledAndARefusalIsShownPlain)
{
    port.sessions = nullptr;
    sessions.OnSendedRequest(MediaKind::RemoteControl);
    sessions.OnGettedResponse(MediaKind::RemoteControl, true);
    sessions.OnGettedConnected(MediaKind::RemoteControl);
    sessions.OnControlRequest();
    // Must be read before the second offer, since ControlElementID() gives the id of the latest
    // offer and the first would no longer be reachable.
    const QString first = sessions.Mission(MediaKind::RemoteControl)->ControlElementID();
    sessions.OnControlRequest();
    const QString second = sessions.Mission(MediaKind::RemoteControl)->ControlElementID();
    EXPECT_NE(first, second);
    EXPECT_EQ(page.Inner(first), "控制已取消");
    sessions.OnControlResponse(false);
    // The cancel link has become the bare word, and the refusal follows as plain text without the
    // red font tag that ended invitations get.
    EXPECT_EQ(page.Inner(second), "您已邀请 鲍勃 对您进行控制，请等待回应或 取消 该邀请。（已被拒绝）");
    EXPECT_TRUE(page.html.contains("\" align=\"absmiddle\">鲍勃 拒绝了您的控制邀请。</div>"));
}

TEST_F(Missions, AnUnansweredInvitationAndASessionWithoutALinkEndByThemselves)
{
    // Both limits are cut to 50 before a mission starts, so that the expiry of an unanswered
    // invitation and of an unlinked session can be awaited in a test.
    sessions.SetTimeouts(50, 50);
    // The timeouts fire only while events are processed. The loop gives up after 10000 ms without
    // reporting it, so the checks after a call have to tell success from a timeout.
    auto pumpUntil = [](const std::function<bool()> &until) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && !until())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };

    sessions.OnSendedRequest(MediaKind::Video);
    pumpUntil([&] { return !sessions.Mission(MediaKind::Video); });
    EXPECT_EQ(port.calls, QStringList{"VH:Cancel"});
    EXPECT_TRUE(page.html.contains("鲍勃 没有回应您的视频对话邀请。"));
    EXPECT_TRUE(page.html.contains("（已取消）"));

    port.calls.clear();
    sessions.OnGettedRequest(MediaKind::Audio);
    sessions.DispatchLink(link(MediaKind::Audio, "Accept"));
    pumpUntil([&] { return !sessions.Mission(MediaKind::Audio); });
    // An accepted session that never gets its link is ended with a Stop, where the unanswered
    // invitation above was taken back with a Cancel.
    EXPECT_EQ(port.calls, (QStringList{"AH:Accept", "AH:Stop"}));
    EXPECT_TRUE(page.html.contains("无法与 鲍勃 建立音频对话连接。"));

    // Answered and linked in time: the session stays. The viewer of remote assistance waits for the sharer's own
    // confirmation without a limit.
    port.calls.clear();
    sessions.OnSendedRequest(MediaKind::Audio);
    sessions.OnGettedResponse(MediaKind::Audio, true);
    sessions.OnGettedConnected(MediaKind::Audio);
    sessions.OnGettedRequest(MediaKind::RemoteControl);
    sessions.DispatchLink(link(MediaKind::RemoteControl, "Accept"));
    QElapsedTimer t;
    t.start();
    // Waits 300 ms, six times the limit, so a timer wrongly left running would have ended one of
    // the two sessions by now.
    pumpUntil([&] { return t.elapsed() > 300; });
    ASSERT_TRUE(sessions.Mission(MediaKind::Audio));
    EXPECT_EQ(sessions.Mission(MediaKind::Audio)->state(), State::Running);
    EXPECT_TRUE(sessions.Mission(MediaKind::RemoteControl));
    EXPECT_EQ(port.calls, QStringList{"RC:Accept"});
}

// A new request of the same kind replaces a running session, and the viewer and the voice controls
// of the old one must go with it. Otherwise they would stay in use beside an invitation nobody has
// answered yet.
TEST_F(Missions, ANewInvitationDuringASessionPutsItsControlsAway)
{
    port.sessions = nullptr;
    sessions.OnGettedRequest(MediaKind::RemoteControl);
    sessions.OnGettedResponse(MediaKind::RemoteControl, true);
    sessions.OnScreenSize(640, 480);
    ASSERT_TRUE(sessions.Viewer());
    sessions.OnGettedRequest(MediaKind::Audio);
    sessions.OnGettedResponse(MediaKind::Audio, true);
    sessions.OnGettedConnected(MediaKind::Audio);
    ASSERT_TRUE(sessions.Area()->VoiceShown());

    sessions.OnGettedRequest(MediaKind::RemoteControl);
    sessions.OnGettedRequest(MediaKind::Audio);
    EXPECT_EQ(sessions.Viewer(), nullptr);
    EXPECT_FALSE(sessions.Area()->VoiceShown());
    EXPECT_EQ(sessions.Mission(MediaKind::RemoteControl)->state(), State::InvitationReceived);
    EXPECT_EQ(sessions.Mission(MediaKind::Audio)->state(), State::InvitationReceived);
}

TEST_F(Missions, AScreenSizeTheViewerCouldNotHoldIsRefused)
{
    port.sessions = nullptr;
    sessions.OnGettedRequest(MediaKind::RemoteControl);
    sessions.OnGettedResponse(MediaKind::RemoteControl, true);
    // Besides zero and negative sides there are limits on length and on area. 100000 by 100 is
    // just 10,000,000 pixels, fewer than the 33,177,600 of the accepted 7680 by 4320, so its side
    // rules it out; 8192 by 8192 comes to 67,108,864 pixels.
    const QSize refused[] = {{0, 600}, {800, -1}, {100000, 100}, {8192, 8192}};
    for (const QSize &s : refused) {
        sessions.OnScreenSize(s.width(), s.height());
        EXPECT_EQ(sessions.Viewer(), nullptr) << s.width() << "x" << s.height();
    }
    // A refused size leaves the session waiting in Accepted, so a proper size that follows can
    // still open the viewer.
    EXPECT_EQ(sessions.Mission(MediaKind::RemoteControl)->state(), State::Accepted);
    sessions.OnScreenSize(7680, 4320);
    ASSERT_TRUE(sessions.Viewer());
    EXPECT_EQ(sessions.Viewer()->ScreenSize(), QSize(7680, 4320));
}
