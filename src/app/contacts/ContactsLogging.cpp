/*
 * Defines the zamtrel.contacts logging category that the contacts code writes to.
 */
#include "app/contacts/ContactsLogging.h"

Q_LOGGING_CATEGORY(lcContacts, "zamtrel.contacts")
