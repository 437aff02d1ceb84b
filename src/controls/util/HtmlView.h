#pragma once

#include <QString>
#include <QUrl>

namespace zam {

// What the chat, history and SMS views and the mission panels offer the helpers that fill them: a page whose body
// holds HTML and that runs scripts. The web-engine view implements it; tests use a recording fake.
class IHtmlView
{
public:
    virtual ~IHtmlView() = default;
    // Runs the script in the page; scripts run in the order they are given.
    virtual void runJavaScript(const QString &script) = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
};

} // namespace zam
