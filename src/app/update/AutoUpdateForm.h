#pragma once

// The installer download dialog ("下载更新..."): downloads a newer client's installer from an address the server gave,
// with its progress, and asks before a download is given up. The program never runs what it downloaded: the finished
// file is shown in the file manager, for the user to check and install.

#include "controls/skin/ZamtrelSkinForm.h"

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class TDownFile;

namespace zam::app {

class IUserNotices;

class TAutoUpdateForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    // downloadFolder: where the installer goes (a writable folder of the user's); reveal: shows the finished file
    // (the program gives the desktop's file manager).
    TAutoUpdateForm(QString url, QString downloadFolder, IUserNotices &notices,
                    std::function<void(const QString &file)> reveal, QWidget *parent = nullptr);
    ~TAutoUpdateForm() override;

    void ChangeSkinColor(TColor Color) override;

    // The one dialog: made and shown when none exists, else nothing happens. Returns the open dialog.
    static TAutoUpdateForm *ShowAutoUpdateForm(const QString &url, const QString &downloadFolder,
                                               IUserNotices &notices, std::function<void(const QString &)> reveal);
    static TAutoUpdateForm *Instance();

    QString TargetFile() const { return m_target; }
    bool Done() const { return m_done; }
    // Progress as the download reports it (public for the tests).
    void DownloadProgress(qint64 position, qint64 total);

    QLabel *lblRecved = nullptr;
    QLabel *lblFileSize = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *btClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void completed(const QString &fileName, bool success);

    QString m_url;
    QString m_target;
    IUserNotices &m_notices;
    std::function<void(const QString &)> m_reveal;
    std::unique_ptr<TDownFile> m_down;
    QWidget *m_panel = nullptr;
    bool m_done = false;
    bool m_started = false;
};

} // namespace zam::app
