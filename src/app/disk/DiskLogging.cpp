/*
 * Defines the logging category that the disk page's messages go to.
 */
#include "app/disk/DiskLogging.h"

Q_LOGGING_CATEGORY(lcDisk, "zamtrel.disk")
