/*
 * Fills a popup menu with colour swatches and skin names and reports the user's choice through
 * callbacks. The constructor lays down the fixed entries once; aboutToShow then runs Rebuild,
 * which asks CurrentColour and CurrentSkin for the present state, has the free functions compute
 * the items and turns them into actions. Callbacks may be left unset, since each is tested before
 * its call.
 */
#include "app/shell/SkinColour.h"

#include "base/Paths.h"

#include <QDir>
#include <QPainter>

namespace zam::app {

const QStringList &CustomColourStrings()
{
    static const QStringList colours = {
        QStringLiteral("ColorA=EADEBA"),   QStringLiteral("ColorB=EFD0C1"),   QStringLiteral("ColorC=D7C0A7"),
        QStringLiteral("ColorD=D7B3C4"),   QStringLiteral("ColorE=E5A5DB"),   QStringLiteral("ColorF=E9B1D4"),
        QStringLiteral("ColorG=A6DFAB"),   QStringLiteral("ColorH=A5D1FF"),   QStringLiteral("ColorI=A7C7DD"),
        QStringLiteral("ColorJ=A5C8CA"),   QStringLiteral("ColorK=A7A7DF"),   QStringLiteral("ColorL=BBCDA5"),
        QStringLiteral("ColorM=AAAAAA"),   QStringLiteral("ColorN=FFFFFFFF"), QStringLiteral("ColorO=FFFFFFFF"),
        QStringLiteral("ColorP=FFFFFFFF"),
    };
    return colours;
}

QList<ColourMenuItem> ColourMenuItems(const QStringList &customColours, TColor current)
{
    QList<ColourMenuItem> items;
    // The index counts skipped entries too, so a caption keeps its place in the dialog even when
    // an earlier entry gives no swatch.
    for (int i = 0; i < customColours.size(); ++i) {
        // Six hex digits from the eighth character on.
        const QString hex = customColours.at(i).mid(7, 6);
        bool ok = false;
        const uint value = hex.toUInt(&ok, 16);
        if (!ok || hex.compare(QLatin1String("FFFFFF"), Qt::CaseInsensitive) == 0)
            continue;
        const TColor colour = TColor(value);
        items.append({QStringLiteral("颜色") + QString::number(i), colour, colour == current});
    }
    return items;
}

QList<SkinMenuItem> SkinMenuItems(const QStringList &skinFolders, const QString &currentSkin)
{
    QList<SkinMenuItem> items;
    for (const QString &name : skinFolders)
        items.append({name, name == currentSkin});
    return items;
}

QStringList InstalledSkins()
{
    QDir dir(paths::assetPath(QStringLiteral("Skins")));
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

namespace {

QIcon swatch(TColor colour)
{
    QPixmap pixmap(16, 16);
    // TColor keeps blue in the high byte.
    pixmap.fill(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    QPainter p(&pixmap);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // A one-pixel outline reaches one pixel beyond the given width and height, so 15 frames the
    // full 16.
    p.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

} // namespace

TColourMenu::TColourMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("ppColors"));
    // This separator marks the border: Rebuild removes what stands before it and inserts the new
    // swatches there.
    m_firstFixed = addSeparator();
    QAction *more = addAction(QStringLiteral("更多颜色(&O)..."));
    more->setObjectName(QStringLiteral("miMoreColors"));
    connect(more, &QAction::triggered, this, [this] {
        if (OnMoreColours)
            OnMoreColours();
    });
    addSeparator();
    m_skins = addMenu(QStringLiteral("更改窗体样式(&W)"));
    m_skins->setObjectName(QStringLiteral("miSkins"));
    connect(this, &QMenu::aboutToShow, this, &TColourMenu::Rebuild);
}

void TColourMenu::Rebuild()
{
    // actions() returns a copy of the list, so removing entries inside the loop is harmless.
    for (QAction *a : actions()) {
        if (a == m_firstFixed)
            break;
        removeAction(a);
        // Deferred, because Rebuild could run while this action's own signal is still being
        // delivered.
        a->deleteLater();
    }
    // Without a callback, -1 equals no six-digit colour and nothing is ticked.
    const TColor current = CurrentColour ? CurrentColour() : TColor(-1);
    for (const ColourMenuItem &item : ColourMenuItems(CustomColourStrings(), current)) {
        auto *a = new QAction(item.caption, this);
        a->setObjectName(item.caption);
        a->setCheckable(true);
        a->setChecked(item.checked);
        a->setEnabled(!item.checked);
        if (!item.checked)
            a->setIcon(swatch(item.colour));
        const TColor colour = item.colour;
        connect(a, &QAction::triggered, this, [this, colour] {
            if (OnColour)
                OnColour(colour);
        });
        insertAction(m_firstFixed, a);
    }
    // The skin actions belong to the submenu, so clear() also deletes them.
    m_skins->clear();
    for (const SkinMenuItem &item : SkinMenuItems(InstalledSkins(), CurrentSkin ? CurrentSkin() : QString())) {
        QAction *a = m_skins->addAction(item.name);
        a->setCheckable(true);
        a->setChecked(item.checked);
        a->setEnabled(!item.checked);
        const QString name = item.name;
        connect(a, &QAction::triggered, this, [this, name] {
            if (OnSkin)
                OnSkin(name);
        });
    }
}

} // namespace zam::app
