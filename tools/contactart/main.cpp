// Writes the contact views' pictures into a folder, and with a second folder the default head pictures the windows
// name by file: contactart <ContactViews folder> [<Images/Small folder>]
#include "controls/contacts/ContactArt.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

// Returns 2 for a wrong argument count, 1 at the first failed write and 0 at the end; pictures
// written before a failure stay on disk.
int main(int argc, char **argv)
{
    // Must run before QGuiApplication is constructed, which is when Qt picks its platform plugin.
    // Offscreen lets the tool draw without a display, and a non-empty value from the caller is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() != 1 && args.size() != 2) {
        err << "usage: contactart <ContactViews folder> [<Images/Small folder>]\n";
        return 2;
    }
    const QDir root(args.first());
    if (!zam::WritePictures(zam::DrawContactPictures(), root.path())) {
        err << "cannot write " << root.path() << "\n";
        return 1;
    }
    // Each skin gets its own subfolder, so Vista's scroll pictures land in <root>/Vista.
    for (const QString &skin : {QStringLiteral("Vista"), QStringLiteral("Graphite")}) {
        if (!zam::WritePictures(zam::DrawScrollPictures(skin), root.filePath(skin))) {
            err << "cannot write " << root.filePath(skin) << "\n";
            return 1;
        }
    }
    if (args.size() == 2) {
        const QMap<QString, QImage> heads = zam::DrawDefaultHeadBitmaps();
        for (auto it = heads.begin(); it != heads.end(); ++it) {
            // The map key is the file name, and naming BMP explicitly keeps the format independent
            // of its extension.
            if (!QDir().mkpath(args[1]) || !it.value().save(QDir(args[1]).filePath(it.key()), "BMP")) {
                err << "cannot write " << args[1] << "\n";
                return 1;
            }
        }
    }
    QTextStream(stdout) << "wrote " << root.path() << "\n";
    return 0;
}
