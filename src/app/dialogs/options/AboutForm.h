#pragma once

// The about box (the program's title and version, the rights and web-site lines) and the window that shows the
// organisation's QR code, drawn from a text by libqrencode.

#include "app/dialogs/options/ModalSkinForm.h"

#include <QDialog>
#include <QImage>

class QLabel;

namespace zam {
class TZamtrelButton;
}

namespace zam::app::options {

// What the about box shows; the rights and web-site lines are the deploying organisation's own texts.
struct AboutTexts
{
    QString Title = QStringLiteral("Zamtrel");
    // "major.minor.release.build" of the running program; empty when it carries none.
    QString Version;
    QString Rights = QStringLiteral("版权所有 (C) Zamtrel 开发组");
    QString WebSite;
};

// The version text of the running program (empty when the program carries no version).
QString RunningProgramVersion();
// The line of the about box: the title immediately followed by the version, without a blank.
QString AboutVersionLine(const QString &title, const QString &version);

class TAboutForm : public ModalSkinForm
{
    Q_OBJECT
public:
    explicit TAboutForm(AboutTexts texts, QWidget *parent = nullptr);
    void ChangeSkinColor(TColor Color) override;

    QLabel *LblVersion = nullptr, *Label2 = nullptr, *Label1 = nullptr;
    TZamtrelButton *btOK = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    AboutTexts m_texts;
    QWidget *m_panel = nullptr;
};

// The QR code of a text as a picture of the given size: black modules on white with a quiet zone of four modules,
// centred; a text that cannot be encoded gives a white picture.
QImage QRCodeImage(const QString &text, QSize size);

// The plain (unskinned) window with the organisation's QR code, 402 x 401.
class TQRCodeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQRCodeForm(const QString &text, QWidget *parent = nullptr);
    QLabel *Image1 = nullptr;
};

} // namespace zam::app::options
