#include "app/alerts/AlertsLogging.h"

Q_LOGGING_CATEGORY(lcAlerts, "zamtrel.alerts")
