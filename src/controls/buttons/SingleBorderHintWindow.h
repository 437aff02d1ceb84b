#pragma once

#include <QLabel>

namespace zam {

// The hint of the contact views and the page controls: the text on the hint colour inside a thin black frame.
class TSingleBorderHintWindow : public QLabel
{
    Q_OBJECT

public:
    explicit TSingleBorderHintWindow(QWidget *parent = nullptr);
    // Shows the text with its top-left corner at a global point, sized to the text.
    void ActivateHint(const QPoint &globalPos, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace zam
