#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "drevik/SkinButton.h"
#include "drevik/UninstallUi.h"
#include "online/SkinProgressBar.h"

// The uninstaller's window: a header band, the status line and progress bar, the log shown on request, and the
// buttons "卸载(&U)" and "取消(&C)". The uninstall button and the quiet start's timer start the run once.
namespace zam::drevik {

class UninstallForm : public QWidget, public UninstallUi
{
    Q_OBJECT

public:
    explicit UninstallForm(QWidget *parent = nullptr);

    // The run, started by "卸载(&U)" or by the start timer (once).
    std::function<void()> RunUninstall;
    // "取消(&C)": the program ends; a running run stops at its next step.
    std::function<void()> EndProgram;
    // The message boxes (replaced in tests).
    std::function<bool(const QString &text, const QString &title)> QuestionBox;
    std::function<void(const QString &text, const QString &title)> InformationBox;

    void SetWindowVisible(bool visible);
    // Places the window in the middle of its screen's available area.
    void centreOnScreen();
    // Starts the 100 ms timer of the quiet start.
    void armStartTimer() { m_startTimer.start(); }
    bool startTimerArmed() const { return m_startTimer.isActive(); }
    bool detailsShown() const { return m_details; }
    QString logText() const { return m_log->toPlainText(); }
    QString statusText() const { return m_status->text(); }
    QString phaseText() const { return m_title->text(); }
    QString headerText() const { return m_header->text(); }
    online::SkinProgressBar *progressBar() const { return m_progress; }
    SkinButton *nextButton() const { return m_next; }
    SkinButton *closeButton() const { return m_close; }
    SkinButton *showButton() const { return m_show; }
    SkinButton *hideButton() const { return m_hide; }

    // UninstallUi
    void setHeader(const QString &text) override;
    void setPhase(const QString &text) override;
    void setStatus(const QString &text) override;
    void setProgress(int value, int maximum) override;
    bool askYesNo(const QString &text, const QString &title) override;
    void inform(const QString &text, const QString &title) override;
    bool cancelled() const override { return m_cancelled; }

    void cmd_next_Click();
    void cmd_close_Click();
    void cmd_show_Click();
    void cmd_hide_Click();

protected:
    void paintEvent(QPaintEvent *) override;
    // The title bar's close button is "取消(&C)": the program ends instead of running on without a window.
    void closeEvent(QCloseEvent *event) override;

private:
    SkinButton *makeButton(const QString &caption, const QRect &geometry);
    void showDetails(bool on);

    QLabel *m_header, *m_title, *m_status, *m_company, *m_companyBack;
    online::SkinProgressBar *m_progress;
    QPlainTextEdit *m_log;
    SkinButton *m_show, *m_hide, *m_next, *m_close;
    QTimer m_startTimer;
    bool m_details = false;
    bool m_cancelled = false;
    bool m_started = false;
};

} // namespace zam::drevik
