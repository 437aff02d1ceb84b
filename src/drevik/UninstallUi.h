#pragma once

#include <QString>

// What the uninstall run shows and asks; the window implements it, the tests record it.
namespace zam::drevik {

class UninstallUi
{
public:
    virtual ~UninstallUi() = default;
    // The bold phase header ("正在卸载").
    virtual void setHeader(const QString &text) = 0;
    // The instruction line, which carries the phase texts.
    virtual void setPhase(const QString &text) = 0;
    // The status line (already shortened); logged while the details are shown.
    virtual void setStatus(const QString &text) = 0;
    virtual void setProgress(int value, int maximum) = 0;
    // The Yes/No question of saving data (Yes is the default).
    virtual bool askYesNo(const QString &text, const QString &title) = 0;
    virtual void inform(const QString &text, const QString &title) = 0;
    // True once the user chose to cancel; the run stops at its next step.
    virtual bool cancelled() const = 0;
};

} // namespace zam::drevik
