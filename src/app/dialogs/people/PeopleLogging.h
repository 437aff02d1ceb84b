#pragma once

#include <QLoggingCategory>

// The people windows' logs: what the information windows show and what the user pickers list and select.
Q_DECLARE_LOGGING_CATEGORY(lcPeopleInfo)
Q_DECLARE_LOGGING_CATEGORY(lcPeoplePicker)
