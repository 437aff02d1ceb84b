/*
 * Defines the SMS logging category, which stays silent below warnings unless logging rules enable
 * it.
 */
#include "app/dialogs/sms/SmsLogging.h"

Q_LOGGING_CATEGORY(lcSms, "zamtrel.sms", QtWarningMsg)
