/*
 * Turns the engine's argument text and the main section of its INI into plain structures. Parsing
 * works on one cleaned, upper-case copy of the arguments. Loading reads the raw values first, then
 * settles the snapshot time, and last derives the product id and the slash-separated paths from
 * the dotted ones. It may also write: an empty snapshot is stored back into the INI.
 */
#include "online/EngineConfig.h"

#include "online/StringTable.h"

namespace zam::online {

CommandLine CommandLine::parse(const QString &arguments)
{
    CommandLine c;
    QString t = arguments;
    t.remove(u'"');
    c.cleaned = t.trimmed().toUpper();
    c.startHidden = c.cleaned.contains(QLatin1String("/C"));
    c.stayHidden = c.cleaned.contains(QLatin1String("/H"));
    c.forceUpdate = c.cleaned.contains(QLatin1String("/F"));
    c.quietMode = c.cleaned.contains(QLatin1String("/Q"));
    const qsizetype s = c.cleaned.indexOf(QLatin1String("/S"));
    // The bounds test covers a "/S" at the very end. Only the first "/S" is looked at, and
    // digitValue() gives -1 for a character that is no digit.
    if (s >= 0 && s + 2 < c.cleaned.size()) {
        const int digit = c.cleaned[s + 2].digitValue();
        // Only the three skins exist; anything else keeps the first.
        c.skinNumber = digit >= 0 && digit <= 2 ? digit : 0;
    }
    return c;
}

QString EngineConfig::programTitle() const
{
    return Title.isEmpty() ? QStringLiteral("在线更新") : Title;
}

EngineConfig EngineConfig::load(const tools::ProfileIni &ini, const QDateTime &now)
{
    const QString main = StringTable(kMainSection);
    EngineConfig c;
    c.Title = ini.ReadValue(main, QStringLiteral("Title"));
    c.Server = ini.ReadValue(main, QStringLiteral("Server"));
    c.Port = ini.ReadValue(main, QStringLiteral("Port"));
    c.PubPath = ini.ReadValue(main, QStringLiteral("PubPath"), QStringLiteral("Products.Pub."));
    c.HomePathIni = ini.ReadValue(main, QStringLiteral("HomePath"), QStringLiteral("Products.Pub."));
    c.SavePath = ini.ReadValue(main, QStringLiteral("SavePath"), QStringLiteral("Update."));
    c.IniFile = ini.ReadValue(main, QStringLiteral("IniFile"), QStringLiteral("Common"));
    c.SupFile = ini.ReadValue(main, QStringLiteral("SupFile"), QStringLiteral("UpOnline"));
    c.UpCount = static_cast<int>(ini.ReadNumber(main, QStringLiteral("UpCount"), 0));
    c.SnapshotText = ini.ReadValue(main, QStringLiteral("Snapshot"));
    c.Crash = ini.ReadBool(main, QStringLiteral("Crash"));
    c.Delay = ini.ReadBool(main, QStringLiteral("Delay"));
    c.FBack = ini.ReadValue(main, QStringLiteral("FBack"));
    // The first run stores its time, so later runs read the same stamp back until it is cleared.
    if (c.SnapshotText.isEmpty()) {
        c.SnapshotText = now.toString(StampFormat());
        ini.WriteValue(main, QStringLiteral("Snapshot"), c.SnapshotText);
    }
    c.Snapshot = QDateTime::fromString(c.SnapshotText, StampFormat());
    // A stamp that cannot be read counts as long ago: no delay, no self-update guard.
    if (!c.Snapshot.isValid())
        c.Snapshot = QDateTime::fromSecsSinceEpoch(0);
    // Taken from the dotted form: "Products.Pub." splits into "Products", "Pub" and an empty part,
    // so the id is "Pub".
    const QStringList parts = c.HomePathIni.split(u'.');
    c.ProductId = parts.size() > 1 ? parts[1] : QString();
    c.PubPath = QString(c.PubPath).replace(u'.', u'/');
    c.HomePath = QString(c.HomePathIni).replace(u'.', u'/');
    c.SavePath = QString(c.SavePath).replace(u'.', u'/');
    // "Update." already became "Update/"; a value without the final dot gets its slash here, so
    // file names can be appended directly.
    if (!c.SavePath.endsWith(u'/'))
        c.SavePath += u'/';
    return c;
}

} // namespace zam::online
