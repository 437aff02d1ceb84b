#include "app/alerts/NoticeBar.h"

#include "app/alerts/NoticeRotation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace zam::app::alerts {

NoticeBar::NoticeBar(NoticeRotation &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("pnlForTopMessage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xE6));
    setPalette(pal);
    setFixedHeight(22);

    lblLogsTitle = new QLabel(this);
    lblLogsTitle->setObjectName(QStringLiteral("lblLogsTitle"));
    lblLogsTitle->setTextFormat(Qt::PlainText);
    QFont bold = lblLogsTitle->font();
    bold.setBold(true);
    lblLogsTitle->setFont(bold);

    lblLogs = new QLabel(this);
    lblLogs->setObjectName(QStringLiteral("lblLogs"));
    lblLogs->setTextFormat(Qt::PlainText); // a notice from the server is text, never markup
    lblLogs->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblLogs->installEventFilter(this);

    auto button = [this](const char *name, QStyle::StandardPixmap icon, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(12, 12));
        b->setFixedSize(18, 18);
        b->setToolTip(tip);
        return b;
    };
    btPrevLog = button("btPrevLog", QStyle::SP_ArrowLeft, QStringLiteral("上一条"));
    btNextLog = button("btNextLog", QStyle::SP_ArrowRight, QStringLiteral("下一条"));
    btCloseTopMessage = button("btCloseTopMessage", QStyle::SP_TitleBarCloseButton, QStringLiteral("关闭"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 2, 1);
    row->setSpacing(3);
    row->addWidget(lblLogsTitle);
    row->addWidget(lblLogs, 1);
    row->addWidget(btPrevLog);
    row->addWidget(btNextLog);
    row->addWidget(btCloseTopMessage);

    connect(btPrevLog, &QToolButton::clicked, &m_model, &NoticeRotation::Previous);
    connect(btNextLog, &QToolButton::clicked, &m_model, &NoticeRotation::Next);
    connect(btCloseTopMessage, &QToolButton::clicked, &m_model, &NoticeRotation::CloseBar);
    connect(&m_model, &NoticeRotation::changed, this, &NoticeBar::refresh);
    refresh();
}

bool NoticeBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblLogs) {
        switch (event->type()) {
        case QEvent::Enter:
            setUnderlined(true);
            m_model.MouseEntered();
            break;
        case QEvent::Leave:
            setUnderlined(false);
            m_model.MouseLeft();
            break;
        case QEvent::MouseButtonPress:
            // The click belongs to the link: it does not go on to the window, which would start moving with it.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                return true;
            break;
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            if (lblLogs->rect().contains(mouse->position().toPoint()))
                m_model.OpenCurrentNotice();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NoticeBar::setUnderlined(bool on)
{
    QFont f = lblLogs->font();
    f.setUnderline(on);
    lblLogs->setFont(f);
}

void NoticeBar::refresh()
{
    lblLogsTitle->setText(m_model.TitleText());
    lblLogs->setText(m_model.NoticeText());
    lblLogs->setToolTip(m_model.NoticeHint());
    // The hand only over a notice that leads to a page.
    if (m_model.NoticeAddress().isEmpty())
        lblLogs->unsetCursor();
    else
        lblLogs->setCursor(Qt::PointingHandCursor);
    setVisible(m_model.BarVisible());
}

} // namespace zam::app::alerts
