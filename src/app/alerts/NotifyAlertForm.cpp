#include "app/alerts/NotifyAlertForm.h"

#include "base/Paths.h"
#include "controls/buttons/ZamtrelSpeedButton.h"

#include <QLabel>
#include <QStyle>

namespace zam::app::alerts {

TNotifyAlertForm::TNotifyAlertForm(QWidget *owner, const QString &text, TColor skinColor)
    : TAlertForm(owner, QSize(193, 86), skinColor)
{
    setObjectName(QStringLiteral("NotifyAlertForm"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    auto *imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(5, 6, 32, 32);
    imgIcon->setAttribute(Qt::WA_TranslucentBackground);
    QPixmap icon(paths::assetPath(QStringLiteral("Images\\Info.gif")));
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32);
    imgIcon->setScaledContents(true);
    imgIcon->setPixmap(icon);

    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setTextFormat(Qt::PlainText);
    lblMsg->setWordWrap(true);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMsg->setGeometry(43, 13, 145, 47);
    lblMsg->setText(text);

    spbClose = new TZamtrelSpeedButton(this);
    spbClose->setObjectName(QStringLiteral("spbClose"));
    spbClose->setText(QStringLiteral("关闭"));
    spbClose->SetIcon(style()->standardIcon(QStyle::SP_DialogCloseButton).pixmap(16, 16).toImage());
    spbClose->SetTransparent(true);
    spbClose->setGeometry(141, 61, 47, 22);
    connect(spbClose, &QAbstractButton::clicked, this, &TAlertForm::SlideOutAndClose);

    Start();
}

QList<TNotifyAlertForm *> TNotifyAlertForm::AlertForms()
{
    QList<TNotifyAlertForm *> out;
    for (TAlertForm *a : TAlertForm::AlertForms())
        if (auto *n = qobject_cast<TNotifyAlertForm *>(a))
            out.append(n);
    return out;
}

QString TNotifyAlertForm::Text() const
{
    return lblMsg->text();
}

void TNotifyAlertForm::ChangeSkinColor(TColor color)
{
    TAlertForm::ChangeSkinColor(color);
    if (spbClose && color != 0)
        spbClose->ChangeSkinColor(color);
}

} // namespace zam::app::alerts
