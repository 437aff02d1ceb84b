#pragma once

#include "controls/language/ZamtrelMultiLanguage.h"
#include "controls/skin/SkinData.h"
#include "gfx/ISkinColorTarget.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>

namespace zam {

// The base of every window with a title bar: a frameless window that draws its title bar, borders and caption
// buttons from a skin folder, takes its shape from the skin's transparent colour, moves and resizes through the
// window system, follows the skin colour and keeps the language file of its texts.
class TZamtrelSkinForm : public QWidget, public ISkinColorTarget
{
    Q_OBJECT
    Q_INTERFACES(zam::ISkinColorTarget)
    Q_PROPERTY(QString Language READ Language)
    Q_PROPERTY(QString CopyRight READ CopyRight)
    Q_PROPERTY(QString CustomCaption READ CustomCaption WRITE SetCustomCaption)

public:
    // What a point of the window is: the window system's hit-test codes.
    enum class HitCode {
        Client,
        Caption,
        MinButton,
        MaxButton,
        CloseButton,
        TopLeft,
        TopRight,
        BottomLeft,
        BottomRight,
        Left,
        Right,
        Top,
        Bottom,
    };

    explicit TZamtrelSkinForm(QWidget *parent = nullptr);
    ~TZamtrelSkinForm() override;

    // Loads Skins\<SkinName>\ and rebuilds the frame. Raises zam::Exception when the skin cannot be loaded; the
    // window then keeps the skin it had.
    void SetSkin(const QString &SkinName);
    QString SkinName() const { return m_skinName; }
    // True when no skin folder could be loaded at creation and the window shows the default drawn in code.
    bool UsingBuiltInSkin() const { return m_builtInSkin; }
    const TSkinData &Skin() const { return m_skin; }

    void SetSizeable(bool Value);
    bool Sizeable() const { return m_sizeable; }
    // Options that derived forms set: pop-ups clear CaptionDrag, the video window sets FullScreenMaximize, the main
    // window sets MinimizeCloses, one picker clears ShowCloseButton.
    void SetCaptionDrag(bool Value) { m_captionDrag = Value; }
    bool CaptionDrag() const { return m_captionDrag; }
    void SetFullScreenMaximize(bool Value) { m_fullScreenMaximize = Value; }
    bool FullScreenMaximize() const { return m_fullScreenMaximize; }
    void SetMinimizeCloses(bool Value) { m_minimizeCloses = Value; }
    bool MinimizeCloses() const { return m_minimizeCloses; }
    void SetShowCloseButton(bool Value);
    bool ShowCloseButton() const { return m_showCloseButton; }

    // The language file's name without folder and extension.
    QString Language() const;
    QString CopyRight() const;
    QString CustomCaption() const { return m_customCaption; }
    void SetCustomCaption(const QString &Value);
    // The skin's background colour after tinting; derived forms colour their panels with it.
    TColor FormColor() const { return m_formColor; }

    // Forms override these: call the inherited one first, then translate or recolour their own controls.
    virtual void ApplyLanguage(const QString &FileName);
    void ChangeSkinColor(TColor Color) override;

    HitCode HitTest(const QPoint &P) const;
    QRect IconRect() const { return m_iconRect; }
    QRect CaptionDragRect() const { return m_captionDragRect; }
    QRect MinBtnRect() const { return m_minBtnRect; }
    QRect MaxBtnRect() const { return m_maxBtnRect; }
    QRect CloseBtnRect() const { return m_closeBtnRect; }
    // The strip frame a caption button shows now (0..5), -1 for a button the window does not have.
    int ButtonFrame(HitCode button) const;
    // The caption as drawn (after shortening).
    QString ShownCaption() const { return m_shownCaption; }
    // The window's shape in its own coordinates.
    QRegion WindowRegion() const { return m_region; }

protected:
    TZamtrelMultiLanguage &LanguageApplier() { return m_language; }
    // Active look: the window has focus (or a test asked for it).
    virtual bool IsActiveLook() const;

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    enum class Drag { None, Move, Resize };

    void applySkin(TSkinData data);
    void rebuild();
    void BuildCaptionBitmap();
    void BuildWindowRegion();
    bool hasOwnIcon() const;
    bool isMaximizedLike() const;
    void toggleMaximized();
    void setButtonHover(HitCode hit);
    void updateCursor(HitCode hit);
    void startDrag(HitCode hit, const QPoint &pressGlobal);
    const QImage &maxButtonStrip() const;
    void drawButtonFrame(QPainter &p, HitCode button, int frame) const;

    TZamtrelMultiLanguage m_language;
    QString m_skinName;
    bool m_skinLoaded = false;
    bool m_builtInSkin = false;
    QString m_customCaption;
    TSkinData m_skin;
    TColor m_formColor = clBtnFace;
    QImage m_icon; // BmpIcon with the transparent colour cut out
    QImage m_composedCaption, m_composedLeft, m_composedRight, m_composedBottom;
    QRegion m_region;
    QSize m_builtSize;
    int m_skinState = 0;
    int m_buttonFrameBase = 0;
    QRect m_iconRect, m_captionDragRect, m_minBtnRect, m_maxBtnRect, m_closeBtnRect;
    QString m_shownCaption;
    bool m_minBtnHover = false, m_maxBtnHover = false, m_closeBtnHover = false;
    // Clears a hover that no mouse event ended (the cursor jumped into a child widget or away).
    QTimer m_hoverTimer;
    HitCode m_pressed = HitCode::Client;
    bool m_sizeable = true, m_captionDrag = true, m_fullScreenMaximize = false, m_minimizeCloses = false;
    bool m_showCloseButton = true;
    // Dragging by hand where the window system cannot move or size the window itself.
    Drag m_drag = Drag::None;
    Qt::Edges m_dragEdges;
    QPoint m_dragStartGlobal;
    // A press on the title bar moves the window only once the mouse moves, so that a double-click still arrives.
    bool m_movePending = false;
    QPoint m_pressPos;
    QRect m_dragStartGeometry;
};

} // namespace zam
