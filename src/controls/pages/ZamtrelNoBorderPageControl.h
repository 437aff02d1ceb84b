#pragma once

#include <QStackedWidget>

namespace zam {

// Pages without border or tabs: the current page fills the control; the owner switches pages in code.
class TZamtrelNoBorderPageControl : public QStackedWidget
{
    Q_OBJECT
    Q_PROPERTY(QString CopyRight READ CopyRight)

public:
    explicit TZamtrelNoBorderPageControl(QWidget *parent = nullptr);
    QString CopyRight() const;
};

} // namespace zam
