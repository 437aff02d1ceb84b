/*
 * Shows a small window that downloads an installer and reports its progress. ShowAutoUpdateForm
 * keeps a single window alive; the constructor works out the target path and wires the download
 * callbacks, and the first show event starts the transfer. Progress is queued to the GUI thread.
 * When the download ends, the window reveals the file or reports the failure, then closes itself.
 * Closing earlier asks the user first and cancels the transfer. The m_done flag ties these paths
 * together: once set, closing asks nothing and a late completion is ignored.
 */
#include "app/update/AutoUpdateForm.h"

#include "app/services/UserNotices.h"
#include "app/update/UpdateLogging.h"
#include "client/download/DownFile.h"
#include "gfx/VclColors.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace zam::app {

namespace {

// A QPointer turns null when its window is deleted, and the window deletes itself on close, so the
// next call can open a new one.
QPointer<TAutoUpdateForm> g_instance;

// The installer's own name from the address, as a base name; a fixed one when the address names none.
QString installerName(const QString &url)
{
    // Taking the URL's path leaves out query and fragment: "files/setup.exe?v=2" gives
    // "setup.exe".
    QString name = QFileInfo(QUrl(url).path()).fileName();
    // The path is already percent-decoded, so an encoded backslash or colon is caught too:
    // "a%5Cb.exe" becomes "ab.exe". Removed are control characters and those Windows does not
    // allow in file names.
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\\\/:*?\"<>|]")));
    // Tested after the removal, which can empty the name or bring a dot to the front; the dot test
    // also covers "..", which would point to the parent folder.
    if (name.isEmpty() || name.startsWith(u'.'))
        name = QStringLiteral("Quenlor.exe");
    return name;
}

} // namespace

// notices is kept by reference and must outlive the window; reveal may be empty.
TAutoUpdateForm::TAutoUpdateForm(QString url, QString downloadFolder, IUserNotices &notices,
                                 std::function<void(const QString &)> reveal, QWidget *parent)
    : TZamtrelSkinForm(parent), m_url(std::move(url)), m_notices(notices), m_reveal(std::move(reveal)),
      m_down(std::make_unique<TDownFile>())
{
    setObjectName(QStringLiteral("AutoUpdateForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("下载更新..."));
    SetSizeable(false);
    // Fixed here once; showEvent clears this path and downloads to it.
    m_target = QDir(downloadFolder).filePath(installerName(m_url));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlClient"));
    m_panel->setAutoFillBackground(true);
    m_panel->setFixedWidth(360);
    outer->addWidget(m_panel);
    auto *v = new QVBoxLayout(m_panel);
    v->setContentsMargins(14, 12, 14, 12);
    auto *label = new QLabel(QStringLiteral("请稍候，正在下载更新程序..."), m_panel);
    label->setObjectName(QStringLiteral("Label1"));
    v->addWidget(label);
    lblRecved = new QLabel(QStringLiteral("已传输: 0KB"), m_panel);
    lblRecved->setObjectName(QStringLiteral("lblRecved"));
    lblFileSize = new QLabel(QStringLiteral("总大小: 0KB"), m_panel);
    lblFileSize->setObjectName(QStringLiteral("lblFileSize"));
    auto *sizes = new QHBoxLayout;
    sizes->addWidget(lblRecved);
    sizes->addStretch(1);
    sizes->addWidget(lblFileSize);
    v->addLayout(sizes);
    ProgressBar = new QProgressBar(m_panel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    v->addWidget(ProgressBar);
    auto *buttons = new QHBoxLayout;
    btClose = new QPushButton(QStringLiteral("取消"), m_panel);
    btClose->setObjectName(QStringLiteral("btClose"));
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    v->addLayout(buttons);
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);

    // Progress comes from the download's thread: it is handed to this window on its own thread.
    QPointer<TAutoUpdateForm> self(this);
    m_down->SetOnProgress([self](qint64 position, qint64 total, const QString &, const QString &) {
        QMetaObject::invokeMethod(
            qApp, [self, position, total] {
                // Tested when the queued call runs, not when it is posted: the window may have
                // been deleted in between. The call is queued on qApp because that does not depend
                // on the window's life.
                if (self)
                    self->DownloadProgress(position, total);
            },
            Qt::QueuedConnection);
    });
    m_down->SetOnComplete([self](const QString &, const QString &fileName, const QString &error, bool success) {
        // A download the user gave up ends here too: nothing more to say.
        if (!self || self->m_done)
            return;
        if (!success)
            qCInfo(lcUpdate) << "installer download failed:" << error;
        self->completed(fileName, success);
    });
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TAutoUpdateForm::~TAutoUpdateForm() = default;

TAutoUpdateForm *TAutoUpdateForm::Instance()
{
    return g_instance;
}

TAutoUpdateForm *TAutoUpdateForm::ShowAutoUpdateForm(const QString &url, const QString &downloadFolder,
                                                     IUserNotices &notices,
                                                     std::function<void(const QString &)> reveal)
{
    // While a window is open its download goes on, and the new address, folder and reveal callback
    // are ignored.
    if (g_instance)
        return g_instance;
    g_instance = new TAutoUpdateForm(url, downloadFolder, notices, std::move(reveal));
    g_instance->show();
    return g_instance;
}

void TAutoUpdateForm::ChangeSkinColor(TColor Color)
{
    TZamtrelSkinForm::ChangeSkinColor(Color);
    if (!m_panel)
        return;
    QPalette pal = m_panel->palette();
    // Reads the form's colour after the base class has handled the change, so the panel follows
    // the frame rather than the raw argument.
    pal.setColor(QPalette::Window, TColorToQColor(FormColor()));
    m_panel->setPalette(pal);
}

void TAutoUpdateForm::showEvent(QShowEvent *event)
{
    TZamtrelSkinForm::showEvent(event);
    // Show events can come again, for instance after hiding; the flag keeps a second one from
    // deleting the target and starting over.
    if (m_started)
        return;
    m_started = true;
    QDir().mkpath(QFileInfo(m_target).path());
    if (QFileInfo::exists(m_target)) {
        // Windows refuses to delete a read-only file, so an earlier installer at this path is made
        // writable first.
        QFile::setPermissions(m_target, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(m_target);
    }
    m_down->Download(m_url, m_target);
}

void TAutoUpdateForm::DownloadProgress(qint64 position, qint64 total)
{
    lblRecved->setText(QStringLiteral("已传输:  %1 KB").arg(position / 1024.0, 0, 'f', 1));
    lblFileSize->setText(QStringLiteral("总大小:  %1 KB").arg(total / 1024.0, 0, 'f', 1));
    // The bar counts kilobytes: an installer larger than 2 GB would not fit in bytes.
    ProgressBar->setMaximum(int(std::max<qint64>(total / 1024, 1)));
    // For 3145728 bytes the maximum is 3072, and at 1572864 bytes the value is 1536. With a total
    // of 0 the maximum is 1 and the value 0, since a range of 0 to 0 would turn the bar into a
    // busy indicator. Capping by total keeps the value in range.
    ProgressBar->setValue(int(std::min(position, total) / 1024));
}

void TAutoUpdateForm::completed(const QString &fileName, bool success)
{
    // Set before the notice and before close(), so that closeEvent neither asks about cancelling
    // nor cancels a finished download.
    m_done = true;
    if (success) {
        qCInfo(lcUpdate) << "installer downloaded to" << fileName;
        if (m_reveal)
            m_reveal(fileName);
    } else {
        // The window may be deleted while the notice is up; the guard stops close() from running
        // on a dead object.
        QPointer<TAutoUpdateForm> self(this);
        m_notices.Information(QStringLiteral("错误"), QStringLiteral("下载更新失败！"));
        if (!self)
            return;
    }
    close();
}

void TAutoUpdateForm::closeEvent(QCloseEvent *event)
{
    if (!m_done) {
        // Same guard for the question: after it returns, members may be touched only if the window
        // still exists.
        QPointer<TAutoUpdateForm> self(this);
        const bool stop = m_notices.Confirm(QStringLiteral("确认"), QStringLiteral("取消下载更新吗？"));
        if (!self)
            return;
        if (!stop) {
            // Declining keeps the window open and leaves the download running.
            event->ignore();
            return;
        }
        // Must precede Cancel(): the completion callback that a cancelled download triggers then
        // returns early, without a failure notice.
        m_done = true;
        m_down->Cancel();
    }
    TZamtrelSkinForm::closeEvent(event);
}

} // namespace zam::app
