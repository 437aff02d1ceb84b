/*
 * Adds a button under the tab column and one floating hint that the tabs and the button share. The
 * base class tracks the mouse and reports through tabHovered, which shows the page caption or
 * hides the hint. The button's face is composed from the tab pictures and the panel image, so it
 * follows a change only when placeWebPanelButton runs: on resize, hover, recolouring or a new
 * panel image.
 */
#include "controls/pages/ZamtrelPageControl.h"

#include "controls/buttons/ButtonState.h"
#include "controls/buttons/SingleBorderHintWindow.h"
#include "controls/buttons/ZamtrelHoverImage.h"
#include "gfx/SkinColor.h"

#include <QCursor>
#include <QPainter>

namespace zam {

TTZamtrelPageControl::TTZamtrelPageControl(QWidget *parent)
    : TMivoPageControl(parent, true)
{
    m_webPanelButton = new TZamtrelHoverImage(this);
    m_webPanelButton->SetTag(100);
    // placeWebPanelButton sets the size, which must match a tab.
    m_webPanelButton->SetAutoSize(false);
    m_webPanelButton->OnMouseEnter = [this](QObject *) {
        m_webPanelHot = true;
        placeWebPanelButton();
        showHint(QCursor::pos(), QStringLiteral("标签管理"));
    };
    m_webPanelButton->OnMouseLeave = [this](QObject *) {
        m_webPanelHot = false;
        placeWebPanelButton();
        m_hint->hide();
    };
    m_webPanelButton->OnClick = [this](QObject *sender) {
        // Hidden first, so the hint does not stay up while the handler runs.
        m_hint->hide();
        if (OnWebPanelButtonClick)
            OnWebPanelButtonClick(sender);
    };
    m_hint = new TSingleBorderHintWindow(this);
    m_hint->hide();
}

TTZamtrelPageControl::~TTZamtrelPageControl() = default;

void TTZamtrelPageControl::SetWebPanelImage(const QImage &Value)
{
    m_webPanelImage = Value;
    placeWebPanelButton();
}

void TTZamtrelPageControl::SetBorderColor(TColor Value)
{
    TMivoPageControl::SetBorderColor(Value);
}

void TTZamtrelPageControl::ChangeSkinColor(TColor Color)
{
    // The web panel's own picture keeps its colours.
    SetBorderColor(ColorizeColor(BorderColor(), Color));
    // Picture returns a copy, so each recoloured image has to be set again. TabPictureBack is not
    // in the list and keeps its colours, unlike in the base class.
    for (PictureSlot slot :
         {TabPictureActive, TabPictureNormal, TabPictureEnter, ScrollUPPictureDisabled, ScrollUPPictureNormal,
          ScrollUPPictureHover, ScrollDownPictureDisabled, ScrollDownPictureNormal, ScrollDownPictureHover}) {
        QImage img = Picture(slot);
        ColorizePicture(img, Color);
        SetPicture(slot, img);
    }
    placeWebPanelButton();
}

// With tabs 50 wide the line covers columns 0 to 51 and meets the page area, which starts at 52.
QRect TTZamtrelPageControl::SeparatorRect() const
{
    const int TW = Picture(TabPictureNormal).width();
    // Under the column, whose background ends one row above the bottom.
    return {0, height() - 1, TW + 2, 1};
}

void TTZamtrelPageControl::placeWebPanelButton()
{
    const QImage tab = Picture(m_webPanelHot ? TabPictureEnter : TabPictureNormal);
    const int TH = Picture(TabPictureNormal).height();
    // At height 400 with tabs 40 high the separator is row 399 and the button takes rows 358 to
    // 397, leaving one row free.
    m_webPanelButton->setGeometry(0, SeparatorRect().top() - TH - 1, Picture(TabPictureNormal).width(), TH);
    // The tab picture with the panel's icon centred on it.
    QImage face = tab.isNull() ? QImage() : tab.convertToFormat(QImage::Format_ARGB32);
    if (!face.isNull() && !m_webPanelImage.isNull()) {
        // QPainter cannot draw on indexed images, hence the ARGB32 copy; the stored tab picture
        // stays unchanged.
        QPainter p(&face);
        p.drawImage((face.width() - m_webPanelImage.width()) / 2, (face.height() - m_webPanelImage.height()) / 2,
                    m_webPanelImage);
    }
    m_webPanelButton->SetPicture(face);
}

void TTZamtrelPageControl::showHint(const QPoint &globalPos, const QString &text)
{
    m_hint->ActivateHint(globalPos + QPoint(10, 0), text);
}

void TTZamtrelPageControl::tabHovered(int index, const QPoint &globalPos)
{
    if (index < 0)
        m_hint->hide();
    else
        showHint(globalPos, PageCaption(index));
}

void TTZamtrelPageControl::paintEvent(QPaintEvent *event)
{
    // The base painter has to be finished before another one opens on the same widget. The
    // separator then continues the frame's bottom line to the left edge in the same colour.
    TMivoPageControl::paintEvent(event);
    QPainter p(this);
    p.fillRect(SeparatorRect(), TColorToQColor(BorderColor()));
}

void TTZamtrelPageControl::resizeEvent(QResizeEvent *event)
{
    // The base class lays out the strip only; the button is placed here.
    TMivoPageControl::resizeEvent(event);
    placeWebPanelButton();
}

} // namespace zam
