/*
 * Defines a logging category whose debug messages are off by default.
 */
#include "app/chat/ChatLogging.h"

Q_LOGGING_CATEGORY(lcChat, "zamtrel.chat", QtInfoMsg)
