// The history manager's backup to the server and restore from it.
//
// Backup: the worker writes a consistent copy of the history beside the file (the store stays open, so messages that
// arrive meanwhile are kept) and that copy goes up the server's file stream; whatever happens to the upload, the
// local history is not touched. Restore: the server's backup comes down over HTTP into a file of its own and is
// merged in one transaction; rows already present are not added again, and a cut download or a failed merge leaves
// the history as it was.
#include "app/dialogs/history/MessagesManagerForm.h"
#include "app/dialogs/history/MessagesManagerItems.h"

#include "app/dialogs/history/HistoryBackupServer.h"
#include "app/dialogs/history/HistoryWorker.h"
#include "app/services/UserNotices.h"
#include "base/Logging.h"
#include "base/MainThread.h"
#include "client/download/DownFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <memory>

namespace zam::app {

namespace {

const QString kBackup = QStringLiteral("备份");
const QString kRestore = QStringLiteral("恢复");

QString backupTimeText(const QDateTime &t)
{
    return QLocale::system().toString(t, QLocale::ShortFormat);
}

// Whole per cent, in 64 bits: a file above 21 MB does not overflow.
QString percent(qint64 position, qint64 total)
{
    if (total <= 0)
        return QStringLiteral("0%");
    return QString::number(std::clamp<qint64>(position * 100 / total, 0, 100)) + QLatin1Char('%');
}

} // namespace

IHistoryBackupServer *TMessagesManagerForm::backupServer() const
{
    return m_env.backupServer ? m_env.backupServer() : nullptr;
}

void TMessagesManagerForm::Backup()
{
    IHistoryBackupServer *server = backupServer();
    const QString file = m_env.historyFileName ? m_env.historyFileName() : QString();
    if (!server || file.isEmpty()) {
        m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("备份消息记录时出错：请先登录。"));
        return;
    }
    if (server->Uploading() || !m_backupSnapshot.isEmpty())
        return;
    if (!server->BackupUrl().trimmed().isEmpty()) {
        QPointer<TMessagesManagerForm> self(this);
        const bool ok = m_env.notices.Confirm(
            QStringLiteral("提示"),
            QStringLiteral("确定要替换服务器上%1的消息记录吗?").arg(backupTimeText(server->BackupTime())));
        if (!self || !ok)
            return;
    }
    // The copy carries the history file's own name: the server keeps it under that name.
    const QString snapshot = QFileInfo(file).absolutePath() + QStringLiteral("/Backup/") + QFileInfo(file).fileName();
    m_backupSnapshot = snapshot;
    m_btBackup->setEnabled(false);
    m_btBackup->setText(QStringLiteral("0%"));
    request<int>(
        [snapshot](TZamtrelDBHistory &s) {
            QDir().mkpath(QFileInfo(snapshot).absolutePath());
            s.ExportTo(snapshot);
            return 0;
        },
        [this, snapshot](int) { uploadSnapshot(snapshot); }, [this](const QString &e) { backupEnded(false, e); });
}

void TMessagesManagerForm::uploadSnapshot(const QString &snapshot)
{
    IHistoryBackupServer *server = backupServer();
    if (!server) {
        backupEnded(false, QStringLiteral("与服务器的连接已断开"));
        return;
    }
    server->OnUploadProgress = [this](qint64 sent, qint64 size) { m_btBackup->setText(percent(sent, size)); };
    server->OnUploadCompleted = [this] { backupEnded(true, {}); };
    server->OnUploadFailed = [this](const QString &reason) { backupEnded(false, reason); };
    try {
        server->StartUpload(snapshot);
    } catch (const std::exception &e) {
        backupEnded(false, QString::fromUtf8(e.what()));
    }
}

void TMessagesManagerForm::backupEnded(bool ok, const QString &error)
{
    if (IHistoryBackupServer *server = backupServer()) {
        server->OnUploadProgress = nullptr;
        server->OnUploadCompleted = nullptr;
        server->OnUploadFailed = nullptr;
    }
    if (!m_backupSnapshot.isEmpty()) {
        QFile::remove(std::exchange(m_backupSnapshot, QString()));
    }
    m_btBackup->setText(kBackup);
    m_btBackup->setEnabled(true);
    QPointer<TMessagesManagerForm> self(this);
    if (ok)
        m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("消息记录已成功备份至服务器"));
    else
        m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("备份消息记录时出错：") + error);
    if (self)
        emit BackupEnded(ok);
}

void TMessagesManagerForm::Restore()
{
    IHistoryBackupServer *server = backupServer();
    const QString file = m_env.historyFileName ? m_env.historyFileName() : QString();
    if (!server || file.isEmpty() || server->BackupUrl().trimmed().isEmpty()) {
        m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("没有备份记录！"));
        return;
    }
    if (m_restoreJob)
        return;
    QPointer<TMessagesManagerForm> self(this);
    const bool ok = m_env.notices.Confirm(
        QStringLiteral("提示"),
        QStringLiteral("确定要将 %1 的消息记录恢复至本地吗?").arg(backupTimeText(server->BackupTime())));
    if (!self || !ok)
        return;
    // A download left by an earlier restore is not merged by mistake.
    m_restoreFileName = file + QStringLiteral(".TEMP");
    QFile::remove(m_restoreFileName);
    m_restoreJob = std::make_unique<TDownFile>();
    m_restoreJob->SetOnProgress([self](qint64 position, qint64 total, const QString &, const QString &) {
        if (total == 0)
            return;
        if (QObject *context = self.data())
            runOnMainThread(
                [self, position, total] {
                    if (self && self->m_restoreJob)
                        self->m_btRestore->setText(percent(position, total));
                },
                context);
    });
    m_restoreJob->SetOnComplete([this](const QString &, const QString &fileName, const QString &error, bool success) {
        // Freed once this call has returned: the job is still reporting.
        QMetaObject::invokeMethod(
            this,
            [this, fileName, error, success] {
                m_restoreJob.reset();
                restoreDownloaded(fileName, error, success);
            },
            Qt::QueuedConnection);
    });
    m_btRestore->setEnabled(false);
    m_btRestore->setText(QStringLiteral("0%"));
    m_restoreJob->Download(server->BackupUrl().trimmed(), m_restoreFileName);
}

void TMessagesManagerForm::restoreDownloaded(const QString &fileName, const QString &error, bool success)
{
    m_btRestore->setText(kRestore);
    if (!success) {
        QFile::remove(fileName);
        restoreEnded(false, 0, error);
        return;
    }
    m_restoreWait =
        new QProgressDialog(QStringLiteral("正在恢复记录，请稍候..."), QStringLiteral("取消"), 0, 1000, this);
    m_restoreWait->setObjectName(QStringLiteral("ProcessingForm"));
    m_restoreWait->setWindowTitle(QStringLiteral("恢复消息记录"));
    m_restoreWait->setWindowModality(Qt::WindowModal);
    m_restoreWait->setMinimumDuration(0);
    m_restoreWait->setValue(0);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    connect(m_restoreWait, &QProgressDialog::canceled, this, [cancelled] { *cancelled = true; });
    QPointer<TMessagesManagerForm> self(this);
    request<int>(
        [fileName, cancelled, self](TZamtrelDBHistory &s) {
            const int added = s.ImportFrom(fileName, [&](qint64 done, qint64 total) {
                if (QObject *context = self.data(); context && total > 0)
                    runOnMainThread(
                        [self, done, total] {
                            if (self && self->m_restoreWait)
                                self->m_restoreWait->setValue(int(done * 1000 / total));
                        },
                        context);
                return !*cancelled;
            });
            QFile::remove(fileName);
            return added;
        },
        [this](int added) { restoreEnded(true, added, {}); },
        [this, fileName](const QString &e) {
            QFile::remove(fileName);
            restoreEnded(false, 0, e);
        });
}

void TMessagesManagerForm::restoreEnded(bool ok, int added, const QString &error)
{
    delete std::exchange(m_restoreWait, nullptr);
    m_btRestore->setText(kRestore);
    m_btRestore->setEnabled(true);
    qCInfo(lcHistory) << "history restore" << (ok ? "merged" : "failed:") << added << error;
    QPointer<TMessagesManagerForm> self(this);
    if (ok)
        m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("恢复消息记录成功！"));
    else
        m_env.notices.Information(QStringLiteral("错误"), QStringLiteral("恢复消息记录失败: ") + error);
    if (!self)
        return;
    // Partners that came with the backup appear.
    clearContents();
    BuildSenderTree();
    emit RestoreEnded(ok, added);
}

} // namespace zam::app
