#pragma once

#include <functional>

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <array>

#include "online/SkinProgressBar.h"
#include "online/UpdateUi.h"

// The update engine's small window (409 x 177, no frame, rounded corners, dragged anywhere): title, version and
// maker, the status line, the overall and per-file bars with their counters, in one of three skins. It is the
// UpdateUi of a real run.
namespace zam::online {

class UpdateForm : public QWidget, public UpdateUi
{
    Q_OBJECT

public:
    explicit UpdateForm(const QString &versionText, QWidget *parent = nullptr);

    void setTitle(const QString &title) override;
    void applySkin(int skinNumber) override;
    void showStatus(const QString &text) override;
    void showOverall(int value, int maximum) override;
    void showFileProgress(qint64 value, qint64 maximum) override;
    void showSpeed(const QString &text) override;
    void showReceived(const QString &text) override;
    void setWindowVisible(bool visible) override;
    bool windowVisible() const override { return isVisible(); }
    void showCentred() override;
    bool ask(Box box, const QString &title, const QString &text) override;
    bool stopRequested() const override { return m_stopRequested; }

    // Asked when the user closes the window; true stops the update (replaced in tests).
    std::function<bool()> CloseQuestion;

    SkinProgressBar *overallBar() const { return m_overall; }
    SkinProgressBar *fileBar() const { return m_file; }
    // The background picture of a skin, drawn in code.
    static QPixmap skinPicture(int skinNumber);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    // Closing the window (Alt+F4, the window manager) asks, then stops the run at its next step; the window stays.
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *label(int x, int y, int w, const QString &text, bool bold = false);
    void startDrag();

    std::array<QLabel *, 13> m_info{};
    SkinProgressBar *m_overall = nullptr;
    SkinProgressBar *m_file = nullptr;
    QPixmap m_background;
    int m_skin = 0;
    // Bar values beyond 32 bits are shown scaled.
    int m_fileShift = 0;
    bool m_stopRequested = false;
};

} // namespace zam::online
