#pragma once

// The rotating notice line at the top of the main window: the server's current notices, one at a time, every 5 s the
// next one; notices past their validity drop out while browsing, and when none is left the line hides. Thirty minutes
// after the last list the server is asked again (its answer restarts the cycle). The model holds the state and the
// timer; NoticeBar shows it. The clock is injected: now() for validity, ticks() for the thirty minutes. While the mouse
// rests on the line the rotation waits, so the notice being read stays; a click opens the notice's page through the
// portal's login in the desktop's browser.

#include "client/messages/SystemRecords.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace zam::app::alerts {

class IAlertsClient;

class NoticeRotation : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 5000;
    static constexpr uint32_t RefreshMs = 1800000;

    NoticeRotation(IAlertsClient &client, std::function<QDateTime()> now, std::function<uint32_t()> ticks,
                   QObject *parent = nullptr);

    // The client's answer with the current notices.
    void ZamtrelClientGetSystemNoticesCount(int iCount,
                                            const std::vector<std::shared_ptr<TSystemNotices>> &NoticesRecords);
    // Shows the notice at the index, dropping those whose validity has ended.
    void ShowCurrentNotice();
    void Next();     // btNextLog
    void Previous(); // btPrevLog
    void CloseBar(); // btCloseTopMessage: hides the line; the cycle goes on in the background
    // One step of the 5 s timer.
    void TimerTick();
    // An announcement the server will send again (a custom message): the cycle waits for it.
    void StopTimer();
    // Log-out: nothing shown, nothing asked.
    void Clear();
    // The mouse on the notice line and off it again: the rotation stops while the user reads, and goes on after.
    void MouseEntered();
    void MouseLeft();
    bool Hovered() const { return m_hovered; }
    // The shown notice's second text: the page it leads to; empty when it leads nowhere.
    QString NoticeAddress() const;
    // The portal's login address leading to that page ("/Messages/Default.aspx?url=" + the address); empty when
    // there is no address or the web server is no http or https address.
    QUrl NoticeUrl() const;
    // A click on the line: the shown notice's page in the desktop's browser. False when it leads nowhere.
    bool OpenCurrentNotice();
    // Where pages go (the desktop's browser); unset: nowhere.
    std::function<void(const QUrl &)> OpenInBrowser;

    bool BarVisible() const { return m_barVisible; }
    bool TimerRunning() const;
    int NoticeIndex() const { return m_index; }
    int Count() const { return int(m_notices.size()); }
    QString TitleText() const { return m_titleText; }   // lblLogsTitle, "系统公告(i/n)"
    QString NoticeText() const { return m_noticeText; } // lblLogs
    QString NoticeHint() const { return m_noticeHint; } // lblLogs's hint

signals:
    void changed();

private:
    void setBarVisible(bool visible);
    void restartTimer();

    IAlertsClient &m_client;
    std::function<QDateTime()> m_now;
    std::function<uint32_t()> m_ticks;
    QTimer *m_timer = nullptr;
    std::vector<std::shared_ptr<TSystemNotices>> m_notices;
    int m_index = 0;
    uint32_t m_noticeTick = 0;
    bool m_barVisible = false;
    bool m_hovered = false;
    QString m_titleText;
    QString m_noticeText;
    QString m_noticeHint;
};

} // namespace zam::app::alerts
