/*
 * Keeps a copy of the sink's latest frame as an image and repaints from it, so painting does not
 * depend on when frames arrive.
 */
#include "sovik/VideoPreview.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace zam::sovik {

VideoPreview::VideoPreview(QWidget *parent)
    : QWidget(parent)
    , m_sink(new QVideoSink(this))
{
    // Qt then skips clearing the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoPreview::showFrame);
}

void VideoPreview::Clear()
{
    m_image = QImage();
    update();
}

void VideoPreview::showFrame(const QVideoFrame &frame)
{
    m_image = frame.isValid() ? frame.toImage() : QImage();
    update();
}

void VideoPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    // A 1280 x 720 frame in a 320 x 240 widget becomes 320 x 180, with 30 black rows above and
    // below.
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
}

} // namespace zam::sovik
