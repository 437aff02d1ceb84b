/*
 * Puts faces and pictures into a chat window's input box, whether they come from the face picker,
 * a file, the clipboard or a screen capture. Picture files all go through InsertPicture, which
 * registers a copy with the chat windows; a capture is first saved as a file so that it can take
 * the same path. The picker and the capture answer through callbacks, so they hold the form
 * weakly, while these tools must outlive both.
 */
#include "app/shell/ChatFaceTools.h"

#include "app/chat/ChatLogging.h"
#include "app/chat/ChatWindows.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/faces/ChatPaste.h"
#include "app/chat/faces/CopyScreenForm.h"
#include "app/chat/faces/CustomFacesManagerForm.h"
#include "app/chat/faces/FaceArea.h"
#include "app/chat/faces/FaceDialogs.h"
#include "app/chat/faces/InputPictures.h"
#include "controls/richedit/ZamtrelRichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPointer>
#include <QTabBar>

namespace zam::app {

// area may be empty and may return null, but receivedFaces is called without a test and so has to
// hold a function.
TChatFaceTools::TChatFaceTools(std::function<faces::TFaceArea *()> area, TChatWindows &chats, IUserNotices &notices,
                               std::function<QString()> receivedFaces, faces::TBrowserCacheLookup *cache)
    : m_area(std::move(area))
    , m_chats(chats)
    , m_notices(notices)
    , m_receivedFaces(std::move(receivedFaces))
    , m_cache(cache)
{
}

void TChatFaceTools::ShowPicker(TTalkingForm &form, const QPoint &globalPos)
{
    faces::TFaceArea *area = m_area ? m_area() : nullptr;
    if (!area)
        return;
    // The user may close the chat window while the picker is open. The QPointer then turns null
    // and the choice is dropped.
    QPointer<TTalkingForm> target(&form);
    faces::TSelFaceForm *picker = area->ShowPicker(globalPos, [this, target](const QString &file, int index) {
        if (!target)
            return;
        // The picker counts in the face list; the input box numbers custom faces from 10000.
        const int defaults = m_chats.FaceListDefaultCount();
        // With 100 default faces, list index 99 stays 99, index 100 becomes CustomFaceIndexBase
        // and index 105 becomes CustomFaceIndexBase + 5.
        const int number = index < defaults ? index : faces::CustomFaceIndexBase + index - defaults;
        target->Input().InsertFace(file, number);
        target->Input().setFocus();
        qCInfo(lcChat) << "face inserted:" << number;
    });
    if (picker) {
        const QRect r = picker->frameGeometry();
        qCInfo(lcChat).noquote() << QStringLiteral("face picker at %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        // Where the category tabs lie, for session logs and the program tests that pick an own face.
        if (const QTabBar *tabs = picker->findChild<QTabBar *>(QStringLiteral("TabSetGroup")))
            for (int i = 0; i < tabs->count(); ++i) {
                // tabRect counts from the tab bar's own corner, so the corner is mapped to the
                // screen while the size is kept.
                const QRect t(tabs->mapToGlobal(tabs->tabRect(i).topLeft()), tabs->tabRect(i).size());
                qCInfo(lcChat).noquote() << QStringLiteral("face picker tab %1 \"%2\" at %3,%4 %5x%6")
                                                .arg(i)
                                                .arg(tabs->tabText(i))
                                                .arg(t.x())
                                                .arg(t.y())
                                                .arg(t.width())
                                                .arg(t.height());
            }
    }
}

bool TChatFaceTools::InsertPicture(TTalkingForm &form, const QString &fileName)
{
    QStringList builtIn;
    for (const TDefaultFace &f : m_chats.StandardFaces())
        builtIn << f.FileName;
    const bool in = faces::InsertPictureFile(
        form.Input(), fileName, builtIn, m_receivedFaces(), m_notices, [this](const faces::TInputPicture &copy) {
            // AddPictureCopy numbers from CustomFaceIndexBase, but this callback has to give the
            // plain position: CustomFaceIndexBase + 7 is returned as 7.
            return m_chats.AddPictureCopy(copy.FileName, copy.MD5Code) - faces::CustomFaceIndexBase;
        });
    if (in)
        qCInfo(lcChat) << "picture inserted:" << fileName;
    return in;
}

namespace {

// The chat window as the paste sees it.
class FormPasteTarget : public faces::IPasteTarget
{
public:
    FormPasteTarget(TTalkingForm &form, TChatFaceTools &tools)
        : m_form(form)
        , m_tools(tools)
    {
    }
    bool IsTeam() const override { return m_form.IsTeam(); }
    // DropFiles takes a list of paths, so a pasted file or folder goes the same way as one dropped
    // on the window, as a list of one.
    void SendFile(const QString &fileName) override { m_form.DropFiles({fileName}); }
    void SendFolder(const QString &folder) override { m_form.DropFiles({folder}); }
    // This leads back to the tools, so a pasted picture gets the same handling as one inserted by
    // file name.
    bool InsertPictureFile(const QString &fileName) override { return m_tools.InsertPicture(m_form, fileName); }
    void InsertText(const QString &text) override { m_form.Input().insertPlainText(text); }

private:
    TTalkingForm &m_form;
    TChatFaceTools &m_tools;
};

} // namespace

bool TChatFaceTools::Paste(TTalkingForm &form)
{
    FormPasteTarget target(form, *this);
    faces::TChatPaste paste(target, m_cache, m_receivedFaces());
    return paste.PasteFromClipboard(QApplication::clipboard()->mimeData(), true);
}

bool TChatFaceTools::InsertCaptured(TTalkingForm &form, const QImage &picture)
{
    // An empty name means that the picture was not saved, and then nothing is inserted. The focus
    // moves to the input box only after a successful insert.
    const QString file = faces::SaveCapturedPicture(picture, m_receivedFaces());
    if (file.isEmpty())
        return false;
    const bool in = InsertPicture(form, file);
    if (in)
        form.Input().setFocus();
    return in;
}

void TChatFaceTools::Capture(TTalkingForm &form)
{
    // The form may be closed before the capture is finished; the picture is then neither saved nor
    // inserted.
    QPointer<TTalkingForm> target(&form);
    faces::ShowCopyScreenForm([this, target](const QImage &picture) {
        if (target)
            InsertCaptured(*target, picture);
    });
}

} // namespace zam::app
