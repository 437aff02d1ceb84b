/*
 * Finds the folders for test pictures, saves renders of widgets and recolours whole widget trees.
 * Both save functions write below artifactDir, which follows ZAM_BUILD_DIR or else the temporary
 * folder. They return the image they saved, so a test can check the same pixels.
 */
#include "controls_common/ControlsTestUtil.h"

#include "common/TestUtil.h"
#include "controls/skin/ZamtrelSkinForm.h"
#include "gfx/ISkinColorTarget.h"

#include <QDir>
#include <QWidget>

namespace controlstest {

QString artifactDir()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/controls";
    QDir().mkpath(dir);
    return dir;
}

QString assetsDir()
{
    return zamtest::sourceDir() + "/assets";
}

QImage asset(const QString &relative)
{
    return QImage(assetsDir() + "/" + relative);
}

QImage saveRender(QWidget &widget, const QString &name)
{
    const QImage img = widget.grab().toImage();
    img.save(artifactDir() + "/" + name + ".png", "PNG");
    return img;
}

QImage saveShapedRender(zam::TZamtrelSkinForm &form, const QString &name)
{
    // The format needs an alpha channel, so that the 0 written outside the window's region means
    // fully transparent and not black.
    QImage img = form.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion region = form.WindowRegion();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!region.contains(QPoint(x, y)))
                img.setPixel(x, y, 0);
    img.save(artifactDir() + "/" + name + ".png", "PNG");
    return img;
}

void tintTree(QWidget &root, unsigned color)
{
    if (auto *t = qobject_cast<zam::ISkinColorTarget *>(&root))
        t->ChangeSkinColor(color);
    // findChildren reaches every depth but leaves out the root, which is why the root is handled
    // first.
    for (QWidget *child : root.findChildren<QWidget *>())
        if (auto *t = qobject_cast<zam::ISkinColorTarget *>(child))
            t->ChangeSkinColor(color);
}

} // namespace controlstest
