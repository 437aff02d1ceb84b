#include "app/chat/ChatLogging.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormCommands.h"
#include "app/chat/TalkingFormHost.h"
#include "app/chat/faces/CopyScreenForm.h"
#include "controls/richedit/ZamtrelRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

// The menu of a picture in the input box, and the screen capture that can take the chat window out of the picture.
namespace zam::app {

namespace {

// Face numbers from here on are custom pictures; below are the built-in faces, which are in the face list already.
constexpr int CustomFaceBase = 10000;

} // namespace

void TTalkingFormCommands::buildInputPictureMenu()
{
    m_inputPictureMenu = new QMenu(&m_form);
    m_inputPictureMenu->setObjectName(QStringLiteral("ppForInputerImg"));
    m_inputPictureMenu->addAction(Action(QStringLiteral("EditCut")));
    QAction *copy = m_inputPictureMenu->addAction(withKey(QStringLiteral("复制图片(&C)"), "Ctrl+C"), this, [this] {
        // The picture as an img element referring to its file, as the chat view's copy gives it; no plain text.
        const std::optional<TInputFace> face = m_host.InputFace(m_clickedInputFace);
        if (!face || face->FileName.isEmpty())
            return;
        auto *data = new QMimeData;
        data->setHtml(QStringLiteral("<img src=\"%1\">")
                          .arg(QString::fromLatin1(QUrl::fromLocalFile(face->FileName).toEncoded()).toHtmlEscaped()));
        QGuiApplication::clipboard()->setMimeData(data);
    });
    copy->setObjectName(QStringLiteral("miCopyImage"));
    // Kept for the menu's shape, never shown: a picture is pasted and deleted as text is.
    QAction *paste = m_inputPictureMenu->addAction(withKey(QStringLiteral("粘贴(&P)"), "Ctrl+V"));
    paste->setObjectName(QStringLiteral("miPasteImg"));
    paste->setVisible(false);
    paste->setEnabled(false);
    QAction *remove = m_inputPictureMenu->addAction(withKey(QStringLiteral("删除(&T)"), "Del"));
    remove->setObjectName(QStringLiteral("MenuItem6"));
    remove->setVisible(false);
    m_inputPictureMenu->addAction(Action(QStringLiteral("actSaveImgAs")));
    m_inputPictureMenu->addAction(Action(QStringLiteral("actAddImageToCustomFaces")));
    m_inputPictureMenu->addSeparator();
    m_inputPictureMenu->addAction(Action(QStringLiteral("EditFontSet")));
    m_inputPictureMenu->addSeparator();
    m_inputPictureMenu->addAction(Action(QStringLiteral("actEnter")));
    m_inputPictureMenu->addAction(Action(QStringLiteral("actCtrlEnter")));
    for (QAction *a : {copy, paste, remove})
        m_actions.insert(a->objectName(), a);
    // The menu bar's cut acts whatever the selection.
    connect(m_inputPictureMenu, &QMenu::aboutToHide, this,
            [this] { Action(QStringLiteral("EditCut"))->setEnabled(true); });
}

int TTalkingFormCommands::InputFaceAt(const QPoint &viewportPos) const
{
    TZamtrelRichEdit *input = m_form.m_input;
    const QPoint documentPos =
        viewportPos + QPoint(input->horizontalScrollBar()->value(), input->verticalScrollBar()->value());
    const int at = input->document()->documentLayout()->hitTest(documentPos, Qt::ExactHit);
    if (at < 0)
        return -1;
    // The hit may fall on either half of the picture: the character after the position, then the one before.
    for (const int position : {at, at - 1}) {
        if (position < 0)
            continue;
        QTextCursor cursor(input->document());
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        if (cursor.selectedText() != QString(QChar::ObjectReplacementCharacter))
            continue;
        const QVariant index = cursor.charFormat().property(TZamtrelRichEdit::FaceIndexProperty);
        if (index.isValid())
            return index.toInt();
    }
    return -1;
}

bool TTalkingFormCommands::PrepareInputPictureMenu(int faceIndex)
{
    const std::optional<TInputFace> face = faceIndex >= 0 ? m_host.InputFace(faceIndex) : std::nullopt;
    if (!face || face->FileName.isEmpty())
        return false;
    // The two picture commands now act on this picture, not on the view's.
    m_pictureFromInput = true;
    m_clickedInputFace = faceIndex;
    m_clickedPicture = face->FileName;
    for (const char *name : {"actSaveImgAs", "actAddImageToCustomFaces"}) {
        Action(QLatin1String(name))->setVisible(true);
        Action(QLatin1String(name))->setEnabled(true);
    }
    Action(QStringLiteral("EditCut"))->setEnabled(m_form.m_input->textCursor().hasSelection());
    return true;
}

void TTalkingFormCommands::CaptureScreen()
{
    ITalkingFormFaces *faces = m_host.FaceTools();
    if (!faces)
        return;
    ITalkingFormCommands *commands = m_host.Commands();
    const QPointer<TTalkingForm> form(&m_form);
    if (!commands || !commands->CopyScreenHideForm()) {
        faces->Capture(m_form);
        return;
    }
    // Out of the way first: the desktop is frozen as the capture window opens, and this window would be in it.
    qCInfo(lcChat) << "the chat window steps aside for the screen capture";
    commands->HideMainWindowForCapture();
    m_form.hide();
    const QPointer<TTalkingFormCommands> self(this);
    const auto restore = [self] {
        if (!self)
            return;
        TTalkingForm &f = self->m_form;
        f.showNormal();
        f.raise();
        f.activateWindow();
        f.m_input->setFocus();
        qCInfo(lcChat) << "the chat window is back after the screen capture";
    };
    QTimer::singleShot(CaptureHideDelayMs, this, [self, restore] {
        ITalkingFormFaces *tools = self ? self->m_host.FaceTools() : nullptr;
        if (!tools)
            return restore();
        tools->Capture(self->m_form);
        // Back when the capture window goes, picked or cancelled; at once when none opened.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *capture = qobject_cast<faces::TCopyScreenForm *>(w); capture && capture->isVisible()) {
                QObject::connect(capture, &QObject::destroyed, self, restore);
                return;
            }
        restore();
    });
}

} // namespace zam::app
