#pragma once

#include <QLoggingCategory>

// The audio/video settings wizard; enable with QT_LOGGING_RULES="zamtrel.sovik.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcSovik)
