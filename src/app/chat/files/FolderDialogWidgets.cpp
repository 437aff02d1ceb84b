/*
 * Builds the small widgets of the folder dialogs and holds their rules for names, paths and
 * gauges. Tree nodes are found by the name kept in NameRole, and parts cuts a path into the names
 * to look for. The widgets belong to the parent they are given.
 */
#include "app/chat/files/FolderDialogWidgets.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zam::app::files::folderui {


QLabel *plainLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText); // paths and names from disk or a peer are text only
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default otherwise, and Enter would then press one of
    // them.
    b->setAutoDefault(false);
    return b;
}

QTreeWidgetItem *childNamed(QTreeWidgetItem *parent, QTreeWidget *tree, const QString &name)
{
    // The tree is used only when parent is null; the search then runs over its top-level items.
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem *c = parent ? parent->child(i) : tree->topLevelItem(i);
        if (c->data(0, NameRole).toString().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

QStringList parts(const QString &relativePath)
{
    QString p = relativePath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Empty steps are dropped, so "a\b//c" gives a, b, c and an empty path gives an empty list.
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

void setGauge(QProgressBar *g, int64_t value, int64_t max)
{
    // The maximum goes first because the value is then held within it: 150 of 100 shows as 100.
    // Both numbers are cut to the int range, not scaled, so 3000000000 of 4000000000 would show a
    // full bar; callers with such sizes divide first.
    g->setMaximum(int(std::max<int64_t>(0, std::min<int64_t>(max, INT32_MAX))));
    g->setValue(int(std::max<int64_t>(0, std::min<int64_t>(value, g->maximum()))));
}

QGroupBox *statusBox(QWidget *parent, QProgressBar *&g1, QProgressBar *&g2, QLabel *&state, QLabel *&speed)
{
    auto *box = new QGroupBox(QStringLiteral(" 进度 "), parent);
    box->setObjectName(QStringLiteral("GroupBoxStatus"));
    auto *grid = new QVBoxLayout(box);
    auto *r1 = new QHBoxLayout;
    r1->addWidget(plainLabel(box, "Label1", QStringLiteral("总体:")));
    g1 = new QProgressBar(box);
    g1->setObjectName(QStringLiteral("Gauge1"));
    r1->addWidget(g1, 1);
    auto *r2 = new QHBoxLayout;
    r2->addWidget(plainLabel(box, "Label2", QStringLiteral("当前:")));
    g2 = new QProgressBar(box);
    g2->setObjectName(QStringLiteral("Gauge2"));
    r2->addWidget(g2, 1);
    state = plainLabel(box, "lblState");
    // A long path in the state line would otherwise raise the minimum width of the whole dialog.
    state->setMinimumWidth(1);
    speed = plainLabel(box, "lblSpeed");
    grid->addLayout(r1);
    grid->addLayout(r2);
    grid->addWidget(state);
    grid->addWidget(speed);
    setGauge(g1, 0, 100);
    setGauge(g2, 0, 100);
    return box;
}

} // namespace zam::app::files::folderui
