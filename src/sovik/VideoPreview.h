#pragma once

#include <QImage>
#include <QWidget>

class QVideoSink;
class QVideoFrame;

namespace zam::sovik {

// The camera picture: black, with the latest frame scaled to fit and centred, keeping its proportions. Painted
// from a video sink by the widget itself, so that it shows on any display and in window grabs.
class VideoPreview : public QWidget
{
    Q_OBJECT

public:
    explicit VideoPreview(QWidget *parent = nullptr);

    QVideoSink *videoSink() const { return m_sink; }
    // Forgets the last picture (a camera stopped or changed).
    void Clear();
    const QImage &CurrentImage() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showFrame(const QVideoFrame &frame);

    QVideoSink *m_sink;
    QImage m_image;
};

} // namespace zam::sovik
