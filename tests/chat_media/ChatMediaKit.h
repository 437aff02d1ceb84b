#pragma once

// What the chat media tests share: a page that keeps the chat view's HTML as text and updates its elements by id, a
// chat window that records what the sessions asked of it, a call port that answers as the client does (its local
// events within the call), and the bridge from the client's media events to a window's sessions, as the program
// must make it.

#include "app/chat/media/ChatMediaSessions.h"
#include "app/chat/media/MediaEventBridge.h"
#include "app/chat/media/MediaMission.h"
#include "app/chat/media/MediaSessionArea.h"
#include "app/chat/media/RemoteControlViewer.h"
#include "app/services/ClientEvents.h"
#include "client/core/ZamtrelClientEvents.h"
#include "controls/trackbar/AudioMixer.h"
#include "controls/trackbar/RemoteControlImage.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>

#include <optional>

#include <gtest/gtest.h>

namespace chatmedia = zam::app::chatmedia;
using chatmedia::MediaCall;
using chatmedia::MediaKind;
using chatmedia::TChatMediaSessions;
using chatmedia::TMediaMission;
using chatmedia::TRemoteControlViewer;

// The chat view's page as HTML text: spans and pictures found by their id attribute, as the missions write them.
class TextPage : public chatmedia::IMediaPage
{
public:
    QString html;

    void AppendHtml(const QString &h) override { html += h; }
    bool SetInnerHtml(const QString &id, const QString &inner) override
    {
        const auto m = span(id);
        if (!m.hasMatch())
            return false;
        html.replace(m.capturedStart(2), m.capturedLength(2), inner);
        return true;
    }
    bool FreezeElement(const QString &id, const QString &suffixHtml) override
    {
        const auto text = InnerText(id);
        return text && SetInnerHtml(id, text->toHtmlEscaped() + suffixHtml);
    }
    // What the page's innerText gives.
    std::optional<QString> InnerText(const QString &id) const
    {
        const auto m = span(id);
        if (!m.hasMatch())
            return std::nullopt;
        QString t = m.captured(2);
        t.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        t.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        return t;
    }
    bool SetImageSource(const QString &id, const QString &src) override
    {
        const QRegularExpression re(
            QStringLiteral("<img id=\"%1\" src=\"([^\"]*)\"").arg(QRegularExpression::escape(id)));
        const auto m = re.match(html);
        if (!m.hasMatch())
            return false;
        html.replace(m.capturedStart(1), m.capturedLength(1), src);
        return true;
    }
    QString Inner(const QString &id) const
    {
        const auto m = span(id);
        return m.hasMatch() ? m.captured(2) : QString();
    }
    QString ImageSource(const QString &id) const
    {
        const auto m =
            QRegularExpression(QStringLiteral("<img id=\"%1\" src=\"([^\"]*)\"").arg(QRegularExpression::escape(id)))
                .match(html);
        return m.hasMatch() ? m.captured(1) : QString();
    }
    // The links the page offers now.
    QStringList Links() const
    {
        QStringList out;
        auto it = QRegularExpression(QStringLiteral("<a href=\"([^\"]+)\"")).globalMatch(html);
        while (it.hasNext())
            out << it.next().captured(1);
        return out;
    }

private:
    QRegularExpressionMatch span(const QString &id) const
    {
        return QRegularExpression(QStringLiteral("(<span id=\"%1\" >)(.*?)</span>").arg(QRegularExpression::escape(id)),
                                  QRegularExpression::DotMatchesEverythingOption)
            .match(html);
    }
};

// No sound server in tests: the level controls get a mixer that has nothing.
class NullMixer : public zam::IAudioMixer
{
public:
    bool IsAvailable() const override { return false; }
    std::optional<zam::MixerVolume> GetVolume(zam::MixerLine) override { return std::nullopt; }
    bool SetVolume(zam::MixerLine, const zam::MixerVolume &) override { return false; }
};
inline std::unique_ptr<zam::IAudioMixer> NoMixer()
{
    return std::make_unique<NullMixer>();
}

// The pictures of the panels, drawn here so that screenshots show them.
inline void MakePictures(const QString &folder)
{
    QDir().mkpath(folder + "/Images");
    const std::pair<const char *, QColor> pictures[] = {
        {"Audio.gif", QColor(40, 150, 60)},         {"AudioClose.gif", QColor(150, 150, 150)},
        {"Video.gif", QColor(40, 90, 200)},         {"VideoClose.gif", QColor(150, 150, 150)},
        {"RemoteControl.ico", QColor(220, 120, 0)}, {"RemoteControlClose.gif", QColor(150, 150, 150)},
    };
    for (const auto &[name, colour] : pictures) {
        QImage img(12, 12, QImage::Format_RGB32);
        img.fill(colour);
        img.save(folder + "/Images/" + name, "PNG");
    }
    QImage cam(176, 144, QImage::Format_RGB32);
    cam.fill(QColor(60, 60, 80));
    cam.save(folder + "/Images/worldCam.jpg", "JPG");
}

class RecordingWindow : public chatmedia::IMediaWindow
{
public:
    QString name = QStringLiteral("鲍勃");
    QString folder;
    int attention = 0;
    QStringList counters;
    QWidget *dockHost = nullptr; // when set, the viewer docks into it
    QWidget *docked = nullptr;

    QString ContactNameHtml() const override { return name; }
    QString PictureFolder() const override { return folder; }
    void DrawAttention() override { ++attention; }
    void CountUsage(const QString &p, const QString &a) override { counters << p + "(" + a + ")"; }
    bool DockViewer(QWidget *viewer) override
    {
        if (!dockHost)
            return false;
        docked = viewer;
        if (viewer) {
            viewer->setParent(dockHost);
            viewer->show();
        }
        return true;
    }
};

// A port that answers as the client does: the events a call raises on this side arrive within the call.
class EchoPort : public chatmedia::IMediaCallPort
{
public:
    TChatMediaSessions *sessions = nullptr;
    QStringList calls;
    std::vector<zam::media::RemoteInputRecord> sent;
    chatmedia::MediaDeviceState devices{true, true, true};

    void Call(MediaKind kind, MediaCall call, const QString &login) override
    {
        static const char *const names[] = {"Cancel",
                                            "Accept",
                                            "Refuse",
                                            "Stop",
                                            "StartSendScreen",
                                            "RequestControl",
                                            "AcceptControl",
                                            "RefuseControl",
                                            "AcceptBeControlled",
                                            "RefuseBeControlled",
                                            "CancelControl"};
        calls << TMediaMission::LinkPrefix(kind) + ":" + names[int(call)];
        if (!sessions)
            return;
        switch (call) {
        case MediaCall::Cancel:
            return sessions->OnGettedCancel(kind);
        case MediaCall::Accept:
            return sessions->OnGettedResponse(kind, true);
        case MediaCall::Refuse:
            return sessions->OnGettedResponse(kind, false);
        case MediaCall::Stop:
            return sessions->OnGettedStop(kind, true);
        case MediaCall::RequestControl:
            return sessions->OnControlRequest();
        case MediaCall::AcceptControl:
            return sessions->OnControlResponse(true);
        case MediaCall::RefuseControl:
            return sessions->OnControlResponse(false);
        case MediaCall::AcceptBeControlled:
            return sessions->OnBeControlResponse(true);
        case MediaCall::RefuseBeControlled:
            return sessions->OnBeControlResponse(false);
        case MediaCall::CancelControl:
            return sessions->OnControlCancelled();
        case MediaCall::StartSendScreen:
            return;
        }
        (void)login;
    }
    void SendInput(const QString &, const zam::media::RemoteInputRecord &r) override { sent.push_back(r); }
    chatmedia::MediaDeviceState Devices(MediaKind, const QString &) const override { return devices; }
    void SetMicrophoneOn(const QString &, bool on) override { calls << QString("mic:%1").arg(on); }
    void SetSpeakerOn(const QString &, bool on) override { calls << QString("spk:%1").arg(on); }
};

// The program's bridge from the client's media events to the chat window of the event's contact (here one window,
// for `contact`): the program's own table of which event calls which method, over the program's event bridge.
struct MediaBridge
{
    MediaBridge(TZamtrelClientEvents &e, TChatMediaSessions &s, const QString &contact)
        : events(e)
    {
        auto mine = [&s, contact](const QString &n) {
            return n.compare(contact, Qt::CaseInsensitive) == 0 ? &s : nullptr;
        };
        chatmedia::ListenMediaEvents(events, {mine, mine}, tokens);
    }
    zam::app::TClientEvents events;
    zam::Registrations tokens; // last: dropped before the bridge
};

// Screenshots go to ${ZAM_BUILD_DIR}/artifacts/chat_media/.
inline QString ArtifactPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("ZAM_BUILD_DIR", QStringLiteral(ZAM_TEST_BUILD_DIR)) +
                        QStringLiteral("/artifacts/chat_media");
    QDir().mkpath(dir);
    return dir + "/" + name + ".png";
}

// The page as the chat view would show it.
inline QImage RenderPage(const QString &html, const QString &baseFolder, int width = 560, int height = 420)
{
    QTextBrowser view;
    view.setSearchPaths({baseFolder});
    view.resize(width, height);
    view.setHtml("<html><body style=\"font-family:sans-serif\">" + html + "</body></html>");
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    return view.grab().toImage();
}
