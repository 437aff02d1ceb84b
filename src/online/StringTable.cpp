/*
 * Looks up the engine's fixed texts; their order must match StringEntry, because the enum value is
 * used as an unchecked index into the array.
 */
#include "online/StringTable.h"

namespace zam::online {

QString StringTable(StringEntry entry)
{
    static const char *const texts[] = {
        "http://", "",      "{#Server}", "{#PubPath}", "{#HomePath}", ".cab",   "",       ".ini", "Online",
        "Fixer",   "Files", "Main",      "yyyy-MM-dd", "HH:mm:ss",    "HHmmss", "......", "",     "FixerAgent",
    };
    return QString::fromUtf8(texts[entry]);
}

QString StampFormat()
{
    return StringTable(kDateFormat) + u' ' + StringTable(kTimeFormat);
}

} // namespace zam::online
