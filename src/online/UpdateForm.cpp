/*
 * Draws a small frameless window whose background is one pixmap, with labels and two progress bars
 * laid over it as child widgets. Choosing a skin redraws the pixmap and recolours the children,
 * while the other setters push text or numbers into them at once. Control flows back to the caller
 * through the answers of message boxes and through a stop flag that a close request sets. The
 * window never closes itself on such a request, so the caller has to poll the flag.
 */
#include "online/UpdateForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWindow>

namespace zam::online {

namespace {
struct SkinColours
{
    // Handed unchanged to setProgressLook of both bars.
    int look;
    QColor title, version, maker, status;
    // Top and bottom run down the whole background; band fills the strip behind the status text
    // and, darkened, gives the frame its colour.
    QColor top, bottom, band;
};

SkinColours skinColours(int skin)
{
    // Bar look and the colours of title, version, maker and status line; then the background's own colours.
    static const SkinColours table[3] = {
        {0, QColor(93, 169, 196), QColor(93, 169, 196), QColor(93, 169, 196), QColor(0, 0, 0), QColor(250, 252, 253),
         QColor(222, 236, 242), QColor(200, 226, 236)},
        {4, QColor(53, 121, 0), QColor(53, 121, 0), QColor(53, 121, 0), QColor(255, 255, 255), QColor(236, 246, 226),
         QColor(190, 222, 160), QColor(96, 150, 50)},
        {2, QColor(55, 124, 183), QColor(255, 255, 255), QColor(45, 99, 143), QColor(255, 255, 255),
         QColor(226, 238, 250), QColor(150, 190, 228), QColor(52, 104, 160)},
    };
    // Numbers outside 0 to 2 fall back to row 0. The check is needed here too, because skinPicture
    // is static and passes its argument on as it came.
    return table[skin >= 0 && skin <= 2 ? skin : 0];
}
} // namespace

UpdateForm::UpdateForm(const QString &versionText, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window)
{
    setFixedSize(409, 177);
    setWindowTitle(QStringLiteral("在线更新"));
    m_info[0] = label(14, 10, 250, QStringLiteral("在线更新"), true);
    m_info[1] = label(290, 12, 105, versionText);
    m_info[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_info[3] = label(14, 152, 381, QStringLiteral("Zamtrel"));
    m_info[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_info[4] = label(14, 50, 381, QString());
    m_info[8] = label(14, 76, 70, QStringLiteral("任务总数："));
    m_info[5] = label(84, 76, 60, QStringLiteral("0/0"));
    m_info[9] = label(150, 76, 70, QStringLiteral("当前任务："));
    m_info[10] = label(14, 98, 70, QStringLiteral("任务进度："));
    m_info[11] = label(14, 120, 70, QStringLiteral("下载速度："));
    m_info[6] = label(84, 120, 110, QStringLiteral("0.00KB/S"));
    m_info[12] = label(200, 120, 70, QStringLiteral("接收数据："));
    m_info[7] = label(270, 120, 125, QStringLiteral("0.00KB"));
    m_overall = new SkinProgressBar(this);
    m_overall->setGeometry(220, 78, 175, 13);
    m_overall->setMax(0);
    m_file = new SkinProgressBar(this);
    m_file->setGeometry(84, 100, 311, 13);
    // The bars receive mouse events themselves, so a drag begun on one reaches the form only
    // through this callback.
    for (SkinProgressBar *bar : {m_overall, m_file})
        bar->MouseMove = [this](int button, int, float, float) {
            if (button & Qt::LeftButton)
                startDrag();
        };
    // Comes last because it uses the bars and labels created above.
    applySkin(0);
}

QLabel *UpdateForm::label(int x, int y, int w, const QString &text, bool bold)
{
    auto *l = new QLabel(text, this);
    l->setGeometry(x, y, w, 18);
    QFont f = l->font();
    f.setPixelSize(12);
    f.setBold(bold);
    l->setFont(f);
    // Lets a press on the text fall through to the form, which then starts a drag.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QPixmap UpdateForm::skinPicture(int skinNumber)
{
    const SkinColours c = skinColours(skinNumber);
    QPixmap p(409, 177);
    QPainter g(&p);
    QLinearGradient grad(0, 0, 0, 177);
    grad.setColorAt(0, c.top);
    grad.setColorAt(1, c.bottom);
    g.fillRect(p.rect(), grad);
    if (skinNumber == 2) {
        // This skin's header darkens to the right, where the version stands in white.
        QLinearGradient header(0, 0, 409, 0);
        // The version label starts at x = 290, about 0.71 of the width. That lies past the 0.55
        // stop, where the gradient is already running towards the dark band colour.
        header.setColorAt(0, c.top);
        header.setColorAt(0.55, c.bottom);
        header.setColorAt(1, c.band.darker(115));
        g.fillRect(QRect(1, 1, 407, 39), header);
    }
    // The band behind the status line, and a thin frame.
    QLinearGradient band(0, 44, 0, 72);
    band.setColorAt(0, c.band.lighter(115));
    band.setColorAt(1, c.band);
    g.fillRect(QRect(6, 46, 397, 26), band);
    g.setPen(c.band.darker(120));
    // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's size, so
    // 408 x 176 reaches the last column and row of the 409 x 177 picture.
    g.drawRect(QRect(0, 0, 408, 176));
    g.drawLine(6, 40, 402, 40);
    return p;
}

void UpdateForm::applySkin(int skinNumber)
{
    m_skin = skinNumber >= 0 && skinNumber <= 2 ? skinNumber : 0;
    const SkinColours c = skinColours(m_skin);
    m_background = skinPicture(m_skin);
    m_overall->setProgressLook(c.look);
    m_file->setProgressLook(c.look);
    // Slot 2 of m_info never gets a label, so the null check keeps the call for it harmless.
    auto colour = [](QLabel *l, const QColor &col) {
        if (!l)
            return;
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, col);
        l->setPalette(p);
    };
    colour(m_info[0], c.title);
    colour(m_info[1], c.version);
    colour(m_info[2], c.version);
    colour(m_info[3], c.maker);
    colour(m_info[4], c.status);
    update();
}

void UpdateForm::setTitle(const QString &title)
{
    setWindowTitle(title);
    m_info[0]->setText(title);
}

void UpdateForm::showStatus(const QString &text)
{
    m_info[4]->setText(text);
}

void UpdateForm::showOverall(int value, int maximum)
{
    m_overall->setMax(maximum);
    m_overall->setValue(value);
    m_info[5]->setText(QStringLiteral("%1/%2").arg(value).arg(maximum));
}

// Halves both numbers until the maximum fits an int, which keeps their ratio. With a maximum of
// 5,000,000,000 the shift becomes 2 and the bar gets 1,250,000,000; a value of 2,500,000,000 then
// shows as 625,000,000, still half. The value fits as well, provided it does not exceed the
// maximum.
void UpdateForm::showFileProgress(qint64 value, qint64 maximum)
{
    m_fileShift = 0;
    while ((maximum >> m_fileShift) > INT_MAX)
        ++m_fileShift;
    const int max = static_cast<int>(maximum >> m_fileShift);
    // The range is touched only when the scaled maximum changes, as for a file of another size,
    // and the bar then restarts from 0.
    if (max != m_file->Max()) {
        m_file->setMin(0);
        m_file->setMax(max);
        m_file->setValue(0);
    }
    m_file->setValue(static_cast<int>(value >> m_fileShift));
}

void UpdateForm::showSpeed(const QString &text)
{
    m_info[6]->setText(text);
}

void UpdateForm::showReceived(const QString &text)
{
    m_info[7]->setText(text);
}

void UpdateForm::setWindowVisible(bool visible)
{
    setVisible(visible);
}

void UpdateForm::showCentred()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Adding the screen's origin matters when the primary screen does not start at 0,0. On
        // 1920 x 1080 at the origin the window lands at 755,451.
        move(area.x() + (area.width() - 409) / 2, area.y() + (area.height() - 177) / 2);
    }
    show();
}

// Blocks until the box is dismissed. Only a question can return false, on any answer but Yes; the
// other kinds just inform and return true.
bool UpdateForm::ask(Box box, const QString &title, const QString &text)
{
    switch (box) {
    case Box::Question:
        return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    case Box::Failure:
        QMessageBox::warning(nullptr, title, text);
        return true;
    case Box::NothingFound:
        QMessageBox::information(nullptr, title, text);
        return true;
    }
    return true;
}

void UpdateForm::closeEvent(QCloseEvent *event)
{
    // The run owns the window until it ends; a close only asks it to stop.
    event->ignore();
    // Once a stop is agreed, further closes are ignored without asking again. The flag is never
    // cleared, so the request holds for the life of the window.
    if (m_stopRequested)
        return;
    const bool stop = CloseQuestion ? CloseQuestion()
                                    : QMessageBox::question(this, windowTitle(), QStringLiteral("是否停止本次更新？"),
                                                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (stop) {
        m_stopRequested = true;
        showStatus(QStringLiteral("正在停止更新，请稍候......"));
    }
}

void UpdateForm::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.drawPixmap(0, 0, m_background);
}

// Qt delivers a resize event before the first show, so the mask is in place without a call from
// the constructor.
void UpdateForm::resizeEvent(QResizeEvent *)
{
    // Rounded corners of 5 x 5.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), 2.5, 2.5);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void UpdateForm::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        startDrag();
}

void UpdateForm::startDrag()
{
    // There is no window handle until the native window exists. The window system carries out the
    // move itself, so the form tracks no mouse positions.
    if (QWindow *w = windowHandle())
        w->startSystemMove();
}

} // namespace zam::online
