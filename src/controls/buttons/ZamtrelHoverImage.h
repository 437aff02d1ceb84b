#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace zam {

// A plain picture that reports the cursor entering and leaving it, and its clicks; the page controls build their
// scroll buttons from it.
class TZamtrelHoverImage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString CopyRight READ CopyRight)

public:
    explicit TZamtrelHoverImage(QWidget *parent = nullptr);

    QString CopyRight() const;
    QImage Picture() const { return m_picture; }
    // With AutoSize on (the default) the image takes the picture's size.
    void SetPicture(const QImage &Value);
    bool Transparent() const { return m_transparent; }
    // Transparent: the picture's bottom-left colour is not drawn.
    void SetTransparent(bool Value);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool Value);
    int Tag() const { return m_tag; }
    void SetTag(int Value) { m_tag = Value; }

    QSize sizeHint() const override { return m_picture.isNull() ? QSize(16, 16) : m_picture.size(); }

    std::function<void(QObject *Sender)> OnMouseEnter;
    std::function<void(QObject *Sender)> OnMouseLeave;
    std::function<void(QObject *Sender)> OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_picture, m_shown;
    bool m_transparent = false, m_autoSize = true, m_pressed = false;
    int m_tag = 0;
};

} // namespace zam
