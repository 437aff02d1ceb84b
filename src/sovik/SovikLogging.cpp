/*
 * Defines the wizard's log category; messages below info level are off by default.
 */
#include "sovik/SovikLogging.h"

Q_LOGGING_CATEGORY(lcSovik, "zamtrel.sovik", QtInfoMsg)
