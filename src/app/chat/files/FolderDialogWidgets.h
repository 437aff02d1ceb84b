#pragma once

// The widgets and tree rules the folder send and receive dialogs share. Internal to this folder.

#include <QString>
#include <QStringList>
#include <Qt>

#include <cstdint>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zam::app::files::folderui {

inline const QString Title = QStringLiteral("提示");
constexpr int KindRole = Qt::UserRole;     // 0 folder, 2 file
constexpr int NameRole = Qt::UserRole + 1; // the plain name (a file node's text carries its size)
constexpr int StateRole = Qt::UserRole + 2;

// A label that shows its text as text: paths and names from disk or a peer are never markup.
QLabel *plainLabel(QWidget *parent, const char *name, const QString &text = {});
QPushButton *button(QWidget *parent, const char *name, const QString &text);
// The child (or top-level item) whose plain name is this, without regard to letter case.
QTreeWidgetItem *childNamed(QTreeWidgetItem *parent, QTreeWidget *tree, const QString &name);
// The steps of a relative path written with either separator.
QStringList parts(const QString &relativePath);
void setGauge(QProgressBar *g, int64_t value, int64_t max);
// The progress box: overall and current gauges, state and speed lines.
QGroupBox *statusBox(QWidget *parent, QProgressBar *&g1, QProgressBar *&g2, QLabel *&state, QLabel *&speed);

} // namespace zam::app::files::folderui
