#pragma once

// The message boxes every window of the program shows through (titles "错误", "提示", "确认"). The program gives the
// Qt boxes; tests record what would have been shown; NullUserNotices stands in where nothing may be asked.

#include <QString>

namespace zam::app {

class IUserNotices
{
public:
    virtual ~IUserNotices() = default;
    virtual void Information(const QString &title, const QString &text) = 0;
    // OK/Cancel question; true on OK.
    virtual bool Confirm(const QString &title, const QString &text) = 0;
};

// Shows nothing and answers every question with Cancel, so a window without a user never acts on its own.
class NullUserNotices : public IUserNotices
{
public:
    void Information(const QString &title, const QString &text) override;
    bool Confirm(const QString &title, const QString &text) override;
};

} // namespace zam::app
