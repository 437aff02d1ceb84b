#pragma once

#include <QImage>
#include <QString>

class QWidget;
namespace zam {
class TZamtrelSkinForm;
}

// Shared by the tests of our own controls.
namespace controlstest {

// ${build}/artifacts/controls (made when missing).
QString artifactDir();
// The repository's pictures of the controls and the default faces.
QString assetsDir();
QImage asset(const QString &relative);
// Saves the widget's picture as <artifacts>/<name>.png and returns it.
QImage saveRender(QWidget &widget, const QString &name);
// A skinned window's picture as the screen shows it: outside the window's shape nothing.
QImage saveShapedRender(zam::TZamtrelSkinForm &form, const QString &name);
// Passes the skin colour to the widget and every child that follows it.
void tintTree(QWidget &root, unsigned color);

} // namespace controlstest
