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
    // Each page in a renderer of its own costs 25-30 MB: five chat windows were five renderers. Pages of one profile
    // now share one renderer: the chat views' profile of their own (TWebBrowserWithUI::TPages::OwnOnly) never
    // shares with the outside pages, whose views share another. (Site isolation would keep outside sites apart from
    // each other too, but the engine stops with it on our pages.)
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--renderer-process-limit") && !flags.contains("--process-per-") &&
        !flags.contains("--single-process"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --renderer-process-limit=1").trimmed());
    // The zygotes (two processes, 12 MB of their own and a share of the libraries' pages) exist to start renderers
    // inside the sandbox. Where the sandbox is off anyway (as root, or switched off by the environment) the one
    // renderer is started directly.
    flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if ((qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0 || flags.contains("--no-sandbox")) &&
        !flags.contains("--no-zygote") && !flags.contains("--single-process"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-zygote").trimmed());
    // Without a graphics card the views' scene graph draws through a software OpenGL, which keeps a framebuffer,
    // textures and compiled shaders per web view (about 20 MB each); its own software renderer needs none of that.
    const bool noCard = !hasRenderNode();
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND") && noCard)
        qputenv("QT_QUICK_BACKEND", "software");
    // Nothing then draws with OpenGL, but the context the engine shares among its views still loaded the software
    // OpenGL driver, and with it the compiler library it generates code with: 50-55 MB of library pages and 13 MB of
    // heap. Without an OpenGL integration that context is never made and the engine composites in software, as it
    // does with --disable-gpu.
    if (noCard && qgetenv("QT_QUICK_BACKEND") == "software" && qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

} // namespace zam
