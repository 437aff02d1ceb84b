#pragma once

// The colour and skin menu of the main window (ppColors): one swatch per custom colour of the colour dialog, "更多颜色
// (&O)..." and the skins found in the program's "Skins" folder. The items are computed by pure functions; the menu
// widget only shows them and reports the choice.

#include "gfx/VclColors.h"

#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>

#include <functional>

namespace zam::app {

// The colour dialog's sixteen custom colours "ColorA=EADEBA" ... "ColorP=FFFFFFFF" (Windows order, blue first).
const QStringList &CustomColourStrings();
inline constexpr TColor kColourDialogStart = TColor(0xEADEBA);

struct ColourMenuItem
{
    QString caption; // "颜色" + the dialog index
    TColor colour = 0;
    bool checked = false; // the current colour: ticked, without swatch, disabled
};
// The swatches in dialog order; "FFFFFF" entries give none.
QList<ColourMenuItem> ColourMenuItems(const QStringList &customColours, TColor current);

struct SkinMenuItem
{
    QString name;
    bool checked = false; // the window's skin (letter case counts): ticked and disabled
};
// One item per folder name, in the order given.
QList<SkinMenuItem> SkinMenuItems(const QStringList &skinFolders, const QString &currentSkin);
// The skin folders below the program's "Skins" folder, sorted.
QStringList InstalledSkins();

class TColourMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TColourMenu(QWidget *parent = nullptr);
    // Rebuilds the items (also done each time the menu is about to show).
    void Rebuild();

    std::function<TColor()> CurrentColour;
    std::function<QString()> CurrentSkin;
    std::function<void(TColor)> OnColour;
    std::function<void()> OnMoreColours;
    std::function<void(const QString &skin)> OnSkin;

    QMenu *SkinsMenu() const { return m_skins; }

private:
    QAction *m_firstFixed = nullptr;
    QMenu *m_skins = nullptr;
};

} // namespace zam::app
