/*
 * Declares the logging category that the update code writes to.
 */
#pragma once

#include <QLoggingCategory>

namespace zam::app {
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
}
