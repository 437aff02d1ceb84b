// The client's file events that do not belong to one online mission: folder offers open the receive dialog, offline
// files announced by the server go to their contact's window, and face pictures sent on request are received one at
// a time.
#include "app/chat/ChatWindows.h"

#include "app/chat/ChatLogging.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/TalkingFormFiles.h"
#include "app/chat/files/FaceReceiver.h"
#include "app/chat/files/FolderDialogs.h"
#include "app/services/ClientEvents.h"
#include "app/services/UserNotices.h"
#include "app/chat/FaceRequests.h"
#include "base/Digests.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/core/ZamtrelClient.h"
#include "client/settings/ClientFolders.h"
#include "client/transfer/FileTransferPart.h"
#include "client/transfer/FolderList.h"
#include "client/transfer/FolderTransferPart.h"
#include "client/transfer/TransferParts.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace zam::app {

namespace {

const char *const FaceReceiverName = "faceReceiver";

// Where the end-to-end run finds a dialog's buttons: the program logs their places once the dialog shows.
void logButtonPlaces(QWidget *dialog, const char *what)
{
    QTimer::singleShot(300, dialog, [dialog, what] {
        QStringList places;
        for (const QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->isVisible()) {
                const QPoint at = b->mapToGlobal(QPoint(0, 0));
                places << QStringLiteral("%1 at %2,%3 %4x%5")
                              .arg(b->text())
                              .arg(at.x())
                              .arg(at.y())
                              .arg(b->width())
                              .arg(b->height());
            }
        qCInfo(lcChat).noquote() << what << "buttons:" << places.join(QStringLiteral("; "));
    });
}

files::TReceiveFolderDialog *receiveDialog(uint32_t folderId, const QString &login)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = dynamic_cast<files::TReceiveFolderDialog *>(w);
            d && d->property("folderId").toUInt() == folderId &&
            d->property("sender").toString().compare(login, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

} // namespace

void TChatWindows::bindFileRoadEvents()
{
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnGettedSendFolderRequest, [this](QObject *, uint32_t id,
                                                                                         uint32_t count,
                                                                                         const QString &login,
                                                                                         QIODevice *list) {
        if (!Transfers(&m_client))
            return;
        const QStringList lines = list ? zam::transfer::FolderListLines(list->read(1 << 20)) : QStringList();
        files::TFolderDialogHooks hooks;
        // The dialog asks the chat windows only while they are there.
        const QPointer<TChatWindows> self(this);
        hooks.Transfers = [self]() -> TZamtrelTransferParts * { return self ? self->Transfers(&self->m_client) : nullptr; };
        hooks.Caption = [self](const QString &who) {
            const auto user = self ? self->User(&self->m_client, who) : std::nullopt;
            return user ? user->Caption : QString();
        };
        hooks.Procedure = [self](const QString &name, const QString &argument) {
            try {
                if (self)
                    self->ExecuteDBProcedure(&self->m_client, name, argument);
            } catch (const std::exception &) {
            }
        };
        hooks.ChooseFolder = [](const QString &caption) { return QFileDialog::getExistingDirectory(nullptr, caption); };
        hooks.OpenChat = [self](const QString &who) {
            if (self)
                self->ShowTalkingForm(who, true);
        };
        if (m_fileRoad)
            hooks.Notices = &m_fileRoad->Notices();
        hooks.AbortRetryIgnore = [](const QString &text) {
            const auto answer = QMessageBox::critical(nullptr, QStringLiteral("提示"), text,
                                                      QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
            return answer == QMessageBox::Abort ? 0 : answer == QMessageBox::Retry ? 1 : 2;
        };
        auto *dialog = new files::TReceiveFolderDialog(std::move(hooks), id, count, login, lines);
        dialog->setProperty("folderId", id);
        dialog->setProperty("sender", login);
        dialog->show();
        if (activateForOffers()) {
            dialog->raise();
            dialog->activateWindow();
        }
        logButtonPlaces(dialog, "folder receive dialog");
        qCInfo(lcChat) << "folder offered by" << login << "with" << count << "items";
    });
    m_tokens +=
        m_events.Listen(&TZamtrelClientEvents::OnCanceledSendFolder, [](QObject *, uint32_t id, const QString &login) {
            if (files::TReceiveFolderDialog *d = receiveDialog(id, login))
                d->CanceledSendFolder();
        });
    m_tokens += m_events.Listen(
        &TZamtrelClientEvents::OnReceivedOfflineFile,
        [this](QObject *, const QString &sender, const QString &file, qint64 size, const QDateTime &sendTime) {
            offlineOffered(sender, file, size, sendTime, 0);
        });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnGettedSendOfflineFileRequest,
                                [this](QObject *, const QString &login, uint32_t id) {
                                    if (TTalkingForm *form = FindForm(login))
                                        form->FileMissions().SwitchedToOffline(id);
                                });
    m_tokens +=
        m_events.Listen(&TZamtrelClientEvents::OnCancelSendFile, [this](QObject *, const QString &, uint32_t id) {
            if (auto *faces = dynamic_cast<files::TFaceReceiver *>(findChild<QObject *>(FaceReceiverName)))
                faces->Withdrawn(id);
        });
}

void TChatWindows::offlineOffered(const QString &sender, const QString &file, qint64 size, const QDateTime &sendTime,
                                  int tries)
{
    // The server announces waiting offline files together with the login: the window opens once the login is
    // complete, so that it is usable when it shows (a minute at most; then it opens as things are).
    if (!OwnUser(&m_client) && tries < 120) {
        QTimer::singleShot(500, this, [this, sender, file, size, sendTime, tries] {
            offlineOffered(sender, file, size, sendTime, tries + 1);
        });
        return;
    }
    if (TTalkingForm *form = formForOffer(sender))
        form->FileRoad().OfflineOffered(file, size, sendTime);
}

void TChatWindows::acceptFacePicture(const TSendFileRequestInfo &offer)
{
    TZamtrelTransferParts *parts = Transfers(&m_client);
    if (!parts)
        return;
    // Only a picture named by its MD5 is a face: anything else offered as one is refused.
    const QFileInfo name(TZamtrelClientFolders::SafeBaseName(offer.FileName));
    static const QStringList pictures = {"bmp", "png", "jpg", "jpeg", "gif"};
    // Only a picture we asked for is taken: nobody writes into the received faces unasked.
    const QString md5 = name.completeBaseName();
    if (!IsFaceCode(md5) || !pictures.contains(name.suffix().toLower()) || !m_waitingFaces.IsWaiting(md5)) {
        parts->Files().RefuseFile(offer);
        return;
    }
    auto *faces = dynamic_cast<files::TFaceReceiver *>(findChild<QObject *>(FaceReceiverName));
    if (!faces) {
        // One picture at a time: the next offer waits until the running one completed or failed.
        files::TFaceReceiverHooks hooks;
        hooks.Transfers = [this] { return Transfers(&m_client); };
        hooks.FacesFolder = [] { return TZamtrelClientFolders::GetReceivedFacesPath(); };
        hooks.Ended = [this](const QString &file, bool arrived) {
            if (!arrived) {
                qCInfo(lcChat) << "face picture not received:" << QFileInfo(file).fileName();
                return;
            }
            const QString code = QFileInfo(file).completeBaseName();
            // The name promises the content: a picture that is not what its MD5 says is dropped, never shown or
            // served to others later.
            GetFileMD5DigestAsync(file, this, [this, file, code](bool ok, const TMD5Digest &digest) {
                if (ok && MD5DigestToHex(digest).compare(code, Qt::CaseInsensitive) == 0) {
                    qCInfo(lcChat) << "face picture" << code << "arrived for" << m_waitingFaces.Replace(file)
                                   << "placeholders";
                    return;
                }
                qCWarning(lcChat) << "received face picture" << file << "does not match its name; removed";
                QFile::remove(file);
            });
        };
        faces = new files::TFaceReceiver(std::move(hooks));
        faces->setParent(this);
        faces->setObjectName(QString::fromLatin1(FaceReceiverName));
    }
    faces->Offered(std::make_shared<TSendFileRequestInfo>(offer));
}

} // namespace zam::app
