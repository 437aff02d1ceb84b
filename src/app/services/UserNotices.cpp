#include "app/services/UserNotices.h"

namespace zam::app {

void NullUserNotices::Information(const QString &, const QString &) {}

bool NullUserNotices::Confirm(const QString &, const QString &)
{
    return false;
}

} // namespace zam::app
