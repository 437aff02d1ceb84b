/*
 * Defines the update code's logging category, with debug messages off by default.
 */
#include "app/update/UpdateLogging.h"

namespace zam::app {
Q_LOGGING_CATEGORY(lcUpdate, "zamtrel.update", QtInfoMsg)
}
