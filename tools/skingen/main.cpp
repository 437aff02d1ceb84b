// Writes the shipped skins into a Skins folder: skingen <Skins folder> [skin name...]
#include "controls/skin/SkinArt.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.isEmpty()) {
        err << "usage: skingen <Skins folder> [skin name...]\n";
        return 2;
    }
    // takeFirst removes the folder, so whatever is left in args is skin names; with none left, the
    // built-in list is used.
    const QDir root(args.takeFirst());
    const QStringList names = args.isEmpty() ? zam::BuiltInSkinNames() : args;
    for (const QString &name : names) {
        const zam::SkinArtwork art = zam::DrawBuiltInSkin(name);
        // The folder is named after the returned artwork, not the name typed.
        const QString folder = root.filePath(art.name);
        // The first failure ends the run; skins already written stay and later names are not
        // tried.
        if (!zam::WriteSkinFolder(art, folder)) {
            err << "cannot write " << folder << "\n";
            return 1;
        }
        QTextStream(stdout) << "wrote " << folder << "\n";
    }
    return 0;
}
