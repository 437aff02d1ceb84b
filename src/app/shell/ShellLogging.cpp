/*
 * Defines the logging category that the shell sources write their messages to.
 */
#include "app/shell/ShellLogging.h"

Q_LOGGING_CATEGORY(lcShell, "zamtrel.shell")
