/*
 * Builds the uninstaller's fixed-size window and turns its clicks into callbacks, without knowing
 * how an uninstall works. The uninstall button and the start timer share one handler, which lets
 * RunUninstall start at most once; cancelling or closing the window leads to EndProgram. Header,
 * phase, status and progress calls update the labels, bar and log. Questions and messages go
 * through two replaceable callables that show message boxes by default. The log and its frame
 * appear only while the details are open.
 */
#include "drevik/UninstallForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>

#include "toolkit/ToolClock.h"

namespace zam::drevik {

namespace {
constexpr int kWidth = 493;
constexpr int kHeight = 330;
constexpr int kBand = 58;    // the header band
constexpr int kFooter = 284; // the line above the buttons
// The log fills 127 to 242 and the hide button 248 to 270, which keeps both above the footer line
// at 284.
constexpr int kLogTop = 126;
const QColor kFace(0xec, 0xe9, 0xd8);

// The product picture of the header band: a blue disc with a white speech bubble, the messaging client's mark.
QPixmap logoPicture()
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(18, 16, 30);
    g.setColorAt(0, QColor(0x8f, 0xc4, 0xf5));
    g.setColorAt(1, QColor(0x1f, 0x5a, 0xa8));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x1f, 0x3f, 0x7f), 1.5));
    p.drawEllipse(QRectF(3, 3, 42, 42));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(12, 14, 24, 15), 5, 5);
    QPolygonF tail;
    tail << QPointF(17, 28) << QPointF(15, 35) << QPointF(24, 28);
    bubble.addPolygon(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(bubble.simplified());
    p.setBrush(QColor(0x1f, 0x5a, 0xa8));
    // The dots stand at x 18, 24 and 30, centred in the bubble, which spans 12 to 36.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(18 + i * 6, 21.5), 1.6, 1.6);
    return pm;
}
} // namespace

UninstallForm::UninstallForm(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kFace);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Img_logobar"));
    logo->setPixmap(logoPicture());
    logo->setGeometry(kWidth - 58, 5, 48, 48);

    m_header = new QLabel(QStringLiteral("准备卸载"), this);
    m_header->setObjectName(QStringLiteral("Lbl_tt"));
    QFont bold = f;
    bold.setBold(true);
    m_header->setFont(bold);
    m_header->setGeometry(16, 10, 380, 16);

    m_title = new QLabel(QStringLiteral("单击“卸载”继续，单击“取消”退出卸载程序。"), this);
    m_title->setObjectName(QStringLiteral("Lbl_Title"));
    m_title->setGeometry(32, 32, 380, 16);

    m_status = new QLabel(QStringLiteral("准备就绪"), this);
    m_status->setObjectName(QStringLiteral("Lbl_Stauts"));
    m_status->setGeometry(24, 76, 446, 16);

    m_progress = new online::SkinProgressBar(this);
    m_progress->setGeometry(24, 96, 446, 13);

    // This button (120 to 142) overlaps the log area, which starts at 127, so showDetails shows
    // either one or the other.
    m_show = makeButton(QStringLiteral("显示详情..."), QRect(24, 120, 90, 23));
    m_show->setObjectName(QStringLiteral("cmd_show"));

    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("Lst_Stauts"));
    m_log->setReadOnly(true);
    m_log->setFrameShape(QFrame::NoFrame);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->setGeometry(25, kLogTop + 1, 444, 116);
    m_log->hide();

    m_hide = makeButton(QStringLiteral("隐藏详情..."), QRect(24, kLogTop + 122, 90, 23));
    m_hide->setObjectName(QStringLiteral("cmd_hide"));
    m_hide->hide();

    // The same name twice gives an engraved look: the white copy lies one pixel right and down,
    // and must be created first to stay underneath.
    m_companyBack = new QLabel(QStringLiteral("Halvern"), this);
    m_companyBack->setObjectName(QStringLiteral("lbl_back"));
    m_companyBack->setStyleSheet(QStringLiteral("color: white"));
    m_companyBack->setGeometry(11, kFooter - 7, 80, 14);
    m_company = new QLabel(QStringLiteral("Halvern"), this);
    m_company->setObjectName(QStringLiteral("lbl_comp"));
    m_company->setStyleSheet(QStringLiteral("color: #808080"));
    m_company->setGeometry(10, kFooter - 8, 80, 14);

    m_next = makeButton(QStringLiteral("卸载(&U)"), QRect(300, kFooter + 14, 80, 23));
    m_next->setObjectName(QStringLiteral("cmd_next"));
    m_next->setState(1);
    m_close = makeButton(QStringLiteral("取消(&C)"), QRect(390, kFooter + 14, 80, 23));
    m_close->setObjectName(QStringLiteral("cmd_close"));

    connect(m_next, &QAbstractButton::clicked, this, &UninstallForm::cmd_next_Click);
    connect(m_close, &QAbstractButton::clicked, this, &UninstallForm::cmd_close_Click);
    connect(m_show, &QAbstractButton::clicked, this, &UninstallForm::cmd_show_Click);
    connect(m_hide, &QAbstractButton::clicked, this, &UninstallForm::cmd_hide_Click);

    // Runs the same handler as a click on the uninstall button, 100 ms after it is armed, and
    // fires once.
    m_startTimer.setInterval(100);
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, &UninstallForm::cmd_next_Click);

    QuestionBox = [this](const QString &text, const QString &title) {
        // A hidden window is not used as the parent, so the box stands on its own. Any answer
        // other than Yes counts as no.
        return QMessageBox::question(isVisible() ? this : nullptr, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes) == QMessageBox::Yes;
    };
    InformationBox = [this](const QString &text, const QString &title) {
        QMessageBox::information(isVisible() ? this : nullptr, title, text);
    };
}

SkinButton *UninstallForm::makeButton(const QString &caption, const QRect &geometry)
{
    auto *b = new SkinButton(this);
    b->setGeometry(geometry);
    // The button's corner pixels take the window colour, so its corners look rounded. setHasFocus
    // only permits the focus mark; it does not move the focus.
    b->setPColor(kFace);
    b->setHasFocus(true);
    b->setCaption(caption);
    return b;
}

void UninstallForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Lbl_bk: the white band behind the header labels.
    p.fillRect(0, 0, kWidth, kBand, Qt::white);
    // Line1..Line3: engraved separators (a grey line over a white one).
    auto line = [&](int y) {
        p.setPen(QColor(0xac, 0xa8, 0x99));
        p.drawLine(0, y, kWidth, y);
        p.setPen(Qt::white);
        p.drawLine(0, y + 1, kWidth, y + 1);
    };
    line(kBand);
    p.setPen(QColor(0xac, 0xa8, 0x99));
    // The footer line starts at 92 to leave room for the company name, whose labels end at 90.
    p.drawLine(92, kFooter, kWidth - 8, kFooter);
    p.setPen(Qt::white);
    p.drawLine(92, kFooter + 1, kWidth - 8, kFooter + 1);
    line(kHeight - 1);
    if (m_details) {
        // Shp_Stauts: the frame around the log.
        p.setPen(QColor(0x7f, 0x9d, 0xb9));
        // The frame lies one pixel outside the log on each side (24 to 469 across, 126 to 243
        // down), because a child widget paints over its parent and would hide it.
        p.drawRect(m_log->geometry().adjusted(-1, -1, 0, 0));
    }
}

void UninstallForm::SetWindowVisible(bool visible)
{
    setVisible(visible);
}

void UninstallForm::setHeader(const QString &text)
{
    m_header->setText(text);
    // A new header also empties the log, even while the details are hidden.
    m_log->clear();
}

void UninstallForm::setPhase(const QString &text)
{
    m_title->setText(text);
}

void UninstallForm::setStatus(const QString &text)
{
    m_status->setText(text);
    // Only texts that arrive while the details are open reach the log; earlier ones are not added
    // later.
    if (m_details) {
        // insertPlainText writes at the cursor, which the user may have moved by clicking in the
        // log.
        m_log->moveCursor(QTextCursor::End);
        m_log->insertPlainText(text + QStringLiteral("\n"));
        m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    }
}

void UninstallForm::setProgress(int value, int maximum)
{
    m_progress->setMin(0);
    m_progress->setMax(maximum);
    m_progress->setValue(value);
}

bool UninstallForm::askYesNo(const QString &text, const QString &title)
{
    // Called without a check, unlike RunUninstall and EndProgram, so a replacement must not be
    // empty. The same holds for InformationBox.
    return QuestionBox(text, title);
}

void UninstallForm::inform(const QString &text, const QString &title)
{
    InformationBox(text, title);
}

void UninstallForm::cmd_next_Click()
{
    // One run per program: the button and the start timer both stop before it starts.
    m_next->setEnabled(false);
    m_startTimer.stop();
    if (m_started)
        return;
    // Set before the wait, so a second call that arrives meanwhile returns at once.
    m_started = true;
    tools::WaitUntil(50);
    // m_cancelled is read after the wait, so a cancel made by then keeps the run from starting.
    // RunUninstall works inside this call, which returns only when it is done.
    if (RunUninstall && !m_cancelled)
        RunUninstall();
}

void UninstallForm::cmd_close_Click()
{
    // This does not interrupt a run already under way; it records the cancel and tells the owner
    // through EndProgram.
    m_cancelled = true;
    m_startTimer.stop();
    if (EndProgram)
        EndProgram();
}

void UninstallForm::closeEvent(QCloseEvent *event)
{
    event->accept();
    // After a click on cancel the owner has already been told, so closing the window does not call
    // EndProgram again.
    if (!m_cancelled)
        cmd_close_Click();
}

void UninstallForm::centreOnScreen()
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    // The available area leaves out desktop panels, and its origin matters on a second screen. An
    // area of 1920 x 1040 at 0,0 puts the window at 713,355.
    const QRect area = s->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void UninstallForm::showDetails(bool on)
{
    m_details = on;
    m_show->setVisible(!on);
    m_hide->setVisible(on);
    m_log->setVisible(on);
    // The button just clicked is now hidden; the focus goes to the progress bar instead of moving
    // on to another button.
    m_progress->setFocus();
    // The frame around the log is drawn by paintEvent, so the window itself must be repainted.
    update();
}

void UninstallForm::cmd_show_Click()
{
    showDetails(true);
}

void UninstallForm::cmd_hide_Click()
{
    showDetails(false);
}

} // namespace zam::drevik
