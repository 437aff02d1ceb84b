/*
 * Gives the team windows their skin, colour and client panel, and positions them on the primary
 * screen. The panel is created under the object name pnlClient and later found again by that name
 * for colouring, so colouring before the panel exists has no effect. A skin that fails to load
 * with a standard exception is passed over and the window stays usable.
 */
#include "app/teams/TeamWindowLook.h"

#include "gfx/VclColors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace zam::app::teams {

void ColourClientPanel(TZamtrelSkinForm &form)
{
    if (auto *panel = form.findChild<QWidget *>(QStringLiteral("pnlClient"), Qt::FindDirectChildrenOnly)) {
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, TColorToQColor(form.FormColor()));
        panel->setPalette(pal);
    }
}

void SetTeamWindowSkin(TZamtrelSkinForm &form, const QString &mainSkinName)
{
    QString skin = mainSkinName;
    skin.remove(QStringLiteral("MainForm"), Qt::CaseInsensitive);
    // A main skin called just "MainForm" leaves nothing after the removal; the window then keeps
    // its present skin.
    if (skin.isEmpty())
        return;
    try {
        form.SetSkin(skin);
    } catch (const std::exception &) {
    }
}

void ApplyTeamWindowLook(TZamtrelSkinForm &form, const QString &mainSkinName, int uiMainColor)
{
    form.SetSizeable(false);
    QString skin = mainSkinName;
    skin.remove(QStringLiteral("MainForm"), Qt::CaseInsensitive);
    if (!skin.isEmpty()) {
        try {
            form.SetSkin(skin);
        } catch (const std::exception &) {
            // A missing skin folder leaves the built-in frame: no reason to refuse the window.
        }
    }
    // Comes after the skin is set, so that a negative colour falls back to the form colour as it
    // stands by then.
    form.ChangeSkinColor(uiMainColor >= 0 ? TColor(uiMainColor) : form.FormColor());
}

QWidget *MakeClientPanel(TZamtrelSkinForm &form)
{
    auto *outer = new QVBoxLayout(&form);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(&form);
    panel->setObjectName(QStringLiteral("pnlClient"));
    // A plain child widget does not paint its own background by default; without this the palette
    // colour set by ColourClientPanel would not show.
    panel->setAutoFillBackground(true);
    outer->addWidget(panel);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    form.setFont(f);
    return panel;
}

void PlaceCentred(QWidget &window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window.frameSize().isValid() ? window.frameSize() : window.sizeHint();
    window.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void PlaceCascaded(QWidget &window, const QWidget *last)
{
    if (!last) {
        PlaceCentred(window);
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    QPoint at = last->pos() + QPoint(20, 20);
    if (screen) {
        const QRect area = screen->geometry();
        // On a 1920 pixel wide screen right() is 1919: a 400 wide window at x 1820 would reach
        // 2220 and goes to 0,0 instead.
        if (at.x() + window.width() > area.right() || at.y() + window.height() > area.bottom())
            at = QPoint(0, 0);
    }
    window.move(at);
}

} // namespace zam::app::teams
