#include "app/alerts/PortalButtons.h"

#include "app/alerts/AlertsArea.h"
#include "app/alerts/AlertsLogging.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace zam::app::alerts {

PortalButtons::PortalButtons(AlertsArea &area, QWidget *parent)
    : QWidget(parent)
    , m_area(area)
{
    setObjectName(QStringLiteral("pnlPortal"));
    auto button = [this](const char *name, QStyle::StandardPixmap icon, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setToolTip(tip);
        return b;
    };
    spbShowNotReadMessage =
        button("spbShowNotReadMessage", QStyle::SP_FileDialogDetailedView, QStringLiteral("门户中未读的事项"));
    spbEmail = button("spbEmail", QStyle::SP_DirLinkIcon, QStringLiteral("邮件"));
    btShowMiniPage = button("btShowMiniPage", QStyle::SP_FileDialogInfoView, QStringLiteral("每日新闻"));
    btShowMiniPage->setText(QStringLiteral("每日新闻"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(2);
    row->addWidget(spbShowNotReadMessage);
    row->addWidget(spbEmail);
    row->addWidget(btShowMiniPage);
    row->addStretch(1);

    connect(spbShowNotReadMessage, &QToolButton::clicked, this, [this] {
        qCInfo(lcAlerts) << "portal inbox opened";
        m_area.OpenPortalInbox();
    });
    connect(spbEmail, &QToolButton::clicked, this, [this] {
        if (OpenMail)
            OpenMail();
    });
    connect(btShowMiniPage, &QToolButton::clicked, this, [this] {
        qCInfo(lcAlerts) << "daily page asked for";
        m_area.ShowMiniPage();
    });
    connect(&m_area.Counters, &PortalCounters::captionsChanged, this, &PortalButtons::Refresh);
    Refresh();
}

void PortalButtons::Refresh()
{
    const QString notRead = m_area.Counters.NotReadCaption();
    spbShowNotReadMessage->setText(notRead.isEmpty() ? QStringLiteral("(0)") : notRead);
    const QString email = m_area.Counters.EmailCaption();
    spbEmail->setText(email.isEmpty() ? QStringLiteral("(0)") : email);
    spbEmail->setVisible(bool(OpenMail));
    const bool offered = MiniPageOffered && MiniPageOffered();
    if (offered != btShowMiniPage->isVisibleTo(this))
        qCInfo(lcAlerts) << (offered ? "daily page offered" : "no daily page offered");
    btShowMiniPage->setVisible(offered);
}

} // namespace zam::app::alerts
