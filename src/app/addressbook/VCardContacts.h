#pragma once

// vCard files (2.1, 3.0 and 4.0): every card of the file is one contact. Folded lines are joined, parameters read
// in both the old form (TEL;CELL;VOICE) and the new one (TEL;TYPE=CELL), escapes undone.

#include "app/addressbook/Contacter.h"

namespace zam::app {

// A card without BEGIN or END, or one without a name (FN or N), refuses the file, naming the card and its line.
ImportResult ContactersFromVCard(const QString &text);

} // namespace zam::app
