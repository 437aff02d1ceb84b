#pragma once

// The one test stand-in for the program's message boxes: records each box as "title: text" and answers questions
// with `answer`.

#include "app/services/UserNotices.h"

#include <QStringList>

namespace zam::test {

struct FakeUserNotices : app::IUserNotices
{
    void Information(const QString &title, const QString &text) override { shown << title + ": " + text; }
    bool Confirm(const QString &title, const QString &text) override
    {
        asked << title + ": " + text;
        return answer;
    }
    QStringList shown;
    QStringList asked;
    bool answer = true;
};

} // namespace zam::test
