#pragma once

#include <QWidget>

namespace zam {

// The description hint of the contact views: a borderless pop-up with a single border, the info-tip colour and
// the text line by line, sized to the text (widest line + 10, sum of the line heights + 5).
class RowHintWindow : public QWidget
{
public:
    explicit RowHintWindow(QWidget *owner);

    // Shows text with its top-left corner at screenPos (global coordinates).
    void ShowHint(const QPoint &screenPos, const QString &text);
    void HideHint();
    QString Text() const { return m_text; }
    static QSize SizeFor(const QFont &font, const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
};

} // namespace zam
