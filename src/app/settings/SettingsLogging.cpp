/*
 * Defines the log category that warnings about broken settings files go to.
 */
#include "app/settings/SettingsLogging.h"

Q_LOGGING_CATEGORY(lcSettings, "zamtrel.settings")
