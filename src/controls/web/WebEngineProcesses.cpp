#include "controls/web/WebEngineProcesses.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

namespace zam {

namespace {

// A graphics card the GL drivers can use shows as a render node.
bool hasRenderNode()
{
    return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

} // namespace

void ConfigureWebEngineProcesses()
{
    // Each page in a renderer of its own costs 25-30 MB: five chat windows were five renderers. Our pages share one;
    // pages of outside sites still get renderers of their own, as site isolation keeps them apart.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--renderer-process-limit") && !flags.contains("--process-per-") &&
        !flags.contains("--single-process"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --renderer-process-limit=1").trimmed());
    // Without a graphics card the views' scene graph draws through a software OpenGL, which keeps a framebuffer,
    // textures and compiled shaders per web view (about 20 MB each); its own software renderer needs none of that.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND") &&
        !hasRenderNode())
        qputenv("QT_QUICK_BACKEND", "software");
}

} // namespace zam
