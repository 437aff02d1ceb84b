#pragma once

#include <QString>

// What the update run needs of its window: the status line, the counters and bars, visibility and the three message
// boxes. The window (UpdateForm) implements it; tests use a recording one.
namespace zam::online {

class UpdateUi
{
public:
    enum class Box { Failure, Question, NothingFound };

    virtual ~UpdateUi() = default;
    virtual void setTitle(const QString &title) = 0;
    virtual void applySkin(int skinNumber) = 0;
    virtual void showStatus(const QString &text) = 0;
    // The run's steps: bar value and maximum, and the "value/maximum" counter.
    virtual void showOverall(int value, int maximum) = 0;
    virtual void showFileProgress(qint64 value, qint64 maximum) = 0;
    virtual void showSpeed(const QString &text) = 0;
    virtual void showReceived(const QString &text) = 0;
    virtual void setWindowVisible(bool visible) = 0;
    virtual bool windowVisible() const = 0;
    // Shows the window in the middle of the screen with its designed size.
    virtual void showCentred() = 0;
    // A message box with the program's title; true for Yes (and for OK).
    virtual bool ask(Box box, const QString &title, const QString &text) = 0;
    // The user closed the window and confirmed: the run stops at its next step (no further download or task) and
    // goes to its clean-up, which starts again what it stopped.
    virtual bool stopRequested() const { return false; }
};

} // namespace zam::online
