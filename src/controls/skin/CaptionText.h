#pragma once

#include <QString>

#include <functional>

namespace zam {

// Shortens a caption until measure(text) fits availableWidth: up to three characters lose their last one; a longer
// text loses a trailing "..." and one more character and gets "..." again. Never cuts a surrogate pair, never
// produces "......", stops at the empty text.
QString FitCaptionText(QString text, int availableWidth, const std::function<int(const QString &)> &measure);

} // namespace zam
