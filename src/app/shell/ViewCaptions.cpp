/*
 * Reads the captions that serve as keys of the contact views and translates a key from one
 * language to another. Both steps rest on position: entry i of every caption list belongs to name
 * i.
 */
#include "app/shell/ViewCaptions.h"

#include "base/IniFile.h"
#include "controls/language/ZamtrelMultiLanguage.h"

namespace zam::app {

const QStringList &ViewCaptionNames()
{
    static const QStringList names = {
        QStringLiteral("LVSystemMessage"), QStringLiteral("LVMyContacters"), QStringLiteral("LVMoreUser"),
        QStringLiteral("LVFriends"),       QStringLiteral("LVStrangers"),    QStringLiteral("LVBlacklists"),
        QStringLiteral("LVLatests"),       QStringLiteral("LVTeams"),        QStringLiteral("LVSearch"),
        QStringLiteral("LVAddrbook"),
    };
    return names;
}

QStringList ReadViewCaptions(const QString &languageFile)
{
    const zam::IniFile ini(languageFile);
    QStringList captions;
    for (const QString &name : ViewCaptionNames())
        captions << zam::UnescapeLanguageText(ini.readString(QStringLiteral("TMainForm"), name));
    return captions;
}

QString RekeyView(const QString &key, const QStringList &oldCaptions, const QStringList &newCaptions)
{
    // With old captions "Friends", "Teams" and new ones "Freunde", "Gruppen", the key "teams"
    // becomes "Gruppen". Empty old captions are skipped, so a missing text never matches an empty
    // key; of equal captions the first wins.
    for (qsizetype i = 0; i < oldCaptions.size() && i < newCaptions.size(); ++i)
        if (!oldCaptions.at(i).isEmpty() && key.compare(oldCaptions.at(i), Qt::CaseInsensitive) == 0)
            return newCaptions.at(i);
    return key;
}

} // namespace zam::app
