#include "app/shell/TrueHiddenMainForm.h"
#include "controls/web/WebEngineProcesses.h"
#include "controls/web/ZamtrelUrlScheme.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // The web views (chat view, pages) need their scheme and shared GL contexts before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    zam::RegisterZamtrelUrlScheme();
    zam::ConfigureWebEngineProcesses();
    return zam::app::ZamtrelMain(argc, argv);
}
