/*
 * Builds two small windows, a skinned about box and a plain one with a QR code, along with the
 * functions that prepare their contents. The about box keeps its own copy of the texts it is given
 * and joins title and version through AboutVersionLine(), once when it is built and again on each
 * show. The version is not looked up by the form: a caller can take it from
 * RunningProgramVersion() and pass it in. QRCodeImage() paints into a plain image and needs no
 * window; TQRCodeForm merely puts its result into a label.
 */
#include "app/dialogs/options/AboutForm.h"

#include "base/SystemInfo.h"
#include "controls/buttons/ZamtrelButton.h"
#include "gfx/VclColors.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <qrencode.h>

#include <memory>

namespace zam::app::options {

// The application object must exist, since the path of the executable comes from it. The four
// numbers are there only because the call fills them; just the returned text is used.
QString RunningProgramVersion()
{
    int major = 0, minor = 0, release = 0, build = 0;
    return zam::GetFileVersionNumbers(QCoreApplication::applicationFilePath(), major, minor, release, build);
}

QString AboutVersionLine(const QString &title, const QString &version)
{
    return title + version;
}

// The texts are moved into m_texts, so the body must read the member: the parameter has been
// emptied by then.
TAboutForm::TAboutForm(AboutTexts texts, QWidget *parent)
    : ModalSkinForm(parent)
    , m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("AboutForm"));
    SetSizeable(false);
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlClient"));
    m_panel->setAutoFillBackground(true);
    m_panel->setMinimumSize(379, 122);
    outer->addWidget(m_panel);
    auto *v = new QVBoxLayout(m_panel);
    v->setContentsMargins(14, 10, 14, 10);
    LblVersion = new QLabel(m_panel);
    LblVersion->setObjectName(QStringLiteral("LblVersion"));
    // Plain text keeps the labels from treating angle brackets in the supplied texts as markup.
    LblVersion->setTextFormat(Qt::PlainText);
    Label2 = new QLabel(m_texts.Rights, m_panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label1 = new QLabel(m_texts.WebSite, m_panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    // A hidden label takes no room in the layout, so a missing web site leaves no gap.
    Label1->setVisible(!m_texts.WebSite.isEmpty());
    v->addWidget(LblVersion);
    v->addWidget(Label2);
    v->addWidget(Label1);
    auto *bevel = new QFrame(m_panel);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    v->addWidget(bevel);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    btOK = new TZamtrelButton(QStringLiteral("确定"), m_panel);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btOK->setMinimumWidth(75);
    h->addWidget(btOK);
    v->addLayout(h);
    connect(btOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOK); });
    // Set before adjustSize(), so that the window is measured with the real version line.
    LblVersion->setText(AboutVersionLine(m_texts.Title, m_texts.Version));
    adjustSize();
}

void TAboutForm::showEvent(QShowEvent *event)
{
    LblVersion->setText(AboutVersionLine(m_texts.Title, m_texts.Version));
    ModalSkinForm::showEvent(event);
}

// The base class goes first, as FormColor() is read from it afterwards. The panel shows the colour
// because it fills its own background.
void TAboutForm::ChangeSkinColor(TColor Color)
{
    ModalSkinForm::ChangeSkinColor(Color);
    if (!m_panel)
        return;
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, TColorToQColor(FormColor()));
    m_panel->setPalette(pal);
    btOK->ChangeSkinColor(Color);
}

// Uses whole pixels per module so that the edges stay sharp, and centres what remains. For 402 x
// 401 and a code 21 modules wide, 21 + 8 = 29 modules give a scale of 401 / 29 = 13; the code
// covers 273 pixels and starts at 64, 64. The scale never drops below 1, so the picture needs at
// least one pixel per module, quiet zone included.
QImage QRCodeImage(const QString &text, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return image;
    // Version 0 lets the library choose the smallest symbol that fits, and the last argument keeps
    // upper and lower case apart. The library allocates the result, so QRcode_free releases it on
    // every way out. Null means failure, for instance a text too long for a code.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        return image;
    const int modules = code->width + 8; // four modules of quiet zone on each side
    const int scale = qMax(1, qMin(size.width(), size.height()) / modules);
    const int left = (size.width() - code->width * scale) / 2;
    const int top = (size.height() - code->width * scale) / 2;
    QPainter p(&image);
    // An outline would make each square a pixel larger than the scale and spill into the white
    // modules.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.drawRect(left + x * scale, top + y * scale, scale, scale);
    return image;
}

TQRCodeForm::TQRCodeForm(const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QRCodeForm"));
    setWindowTitle(QStringLiteral("二维码"));
    setFont(QFont(QStringLiteral("Tahoma")));
    // Window, label and picture share one size, so the code is shown unscaled.
    setFixedSize(402, 401);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 402, 401);
    Image1->setPixmap(QPixmap::fromImage(QRCodeImage(text, QSize(402, 401))));
}

} // namespace zam::app::options
