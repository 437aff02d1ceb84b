/*
 * Cuts a caption step by step, measuring after each cut, so the first version that fits is
 * returned.
 */
#include "controls/skin/CaptionText.h"

namespace zam {

namespace {
// If dropping the last unit leaves half a surrogate pair, that half goes too.
void chopOne(QString &text)
{
    text.chop(1);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
}
} // namespace

QString FitCaptionText(QString text, int availableWidth, const std::function<int(const QString &)> &measure)
{
    const QString dots = QStringLiteral("...");
    while (!text.isEmpty() && measure(text) > availableWidth) {
        if (text.size() <= 3) {
            chopOne(text);
            continue;
        }
        if (text.endsWith(dots))
            text.chop(3);
        if (!text.isEmpty())
            chopOne(text);
        text += dots;
    }
    return text;
}

} // namespace zam
