#pragma once

#include "controls/util/HtmlView.h"

#include <QStringList>

namespace zam {

// An HTML view for unit tests: it runs nothing and records every script in order; url and title are what the test
// sets.
class RecordingHtmlView : public IHtmlView
{
public:
    void runJavaScript(const QString &script) override { Scripts.append(script); }
    QUrl url() const override { return Url; }
    QString title() const override { return Title; }

    QString LastScript() const { return Scripts.isEmpty() ? QString() : Scripts.last(); }
    void Clear() { Scripts.clear(); }

    QStringList Scripts;
    QUrl Url;
    QString Title;
};

} // namespace zam
