/*
 * Defines the two logging categories the people windows write to.
 */
#include "app/dialogs/people/PeopleLogging.h"

Q_LOGGING_CATEGORY(lcPeopleInfo, "zamtrel.people.info")
Q_LOGGING_CATEGORY(lcPeoplePicker, "zamtrel.people.picker")
