/*
 * Defines the log category that the chat media code writes to.
 */
#include "app/chat/media/MediaLogging.h"

Q_LOGGING_CATEGORY(lcChatMedia, "zam.chat.media")
