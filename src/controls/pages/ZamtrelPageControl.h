#pragma once

#include "controls/pages/MivoPageControl.h"
#include "gfx/ISkinColorTarget.h"

namespace zam {

// The main window's work area: tabs with icons in a column on the left, the page caption as a floating hint, and a
// tab-management button (Tag 100) under the column that fires OnWebPanelButtonClick.
class TTZamtrelPageControl : public TMivoPageControl, public ISkinColorTarget
{
    Q_OBJECT
    Q_INTERFACES(zam::ISkinColorTarget)

public:
    explicit TTZamtrelPageControl(QWidget *parent = nullptr);
    ~TTZamtrelPageControl() override;

    QImage WebPanelImage() const { return m_webPanelImage; }
    void SetWebPanelImage(const QImage &Value);
    // Sets the frame and the separator under the column.
    void SetBorderColor(TColor Value) override;
    void ChangeSkinColor(TColor Color) override;

    TZamtrelHoverImage *WebPanelButton() const { return m_webPanelButton; }
    TSingleBorderHintWindow *TabHintWindow() const { return m_hint; }
    QRect SeparatorRect() const;

    std::function<void(QObject *Sender)> OnWebPanelButtonClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void tabHovered(int index, const QPoint &globalPos) override;

private:
    void placeWebPanelButton();
    void showHint(const QPoint &globalPos, const QString &text);

    TZamtrelHoverImage *m_webPanelButton = nullptr;
    TSingleBorderHintWindow *m_hint = nullptr;
    QImage m_webPanelImage;
    bool m_webPanelHot = false;
};

} // namespace zam
