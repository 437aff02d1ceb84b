/*
 * Defines the Qt logging categories under the common prefix "zamtrel". The QtInfoMsg threshold
 * keeps debug messages off until a filter rule enables them.
 */
#include "base/Logging.h"

Q_LOGGING_CATEGORY(lcBase, "zamtrel.base", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNet, "zamtrel.net", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClient, "zamtrel.client", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHistory, "zamtrel.history", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTransfer, "zamtrel.transfer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMedia, "zamtrel.media", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGroup, "zamtrel.group", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "zamtrel.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "zamtrel.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTools, "zamtrel.tools", QtInfoMsg)
