#pragma once

// The lock of the main window. While locked, the window shows only this panel (the own name and picture and the
// unlock button); chat windows, the history manager, the search window and SMS windows are hidden, and nothing
// (tray, hot key, bus, automation) opens a chat or shows contacts. Unlocking asks for the password of the running
// login and compares it exactly.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace zam::app {

enum class UnlockOutcome { StayLocked, Unlocked, WrongPassword };
inline const QString kWrongUnlockPassword = QStringLiteral("您输入的密码有误!");

// The answer of the unlock box: cancelled or blank keeps the lock without a word; the exact password unlocks; any
// other text (a different letter case too) is a wrong password.
UnlockOutcome DecideUnlock(const std::optional<QString> &answer, const std::function<bool(const QString &)> &matches);

class TLockPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TLockPanel(QWidget *parent = nullptr);

    // The name button: display name and "(state caption)"; the picture: the own head image.
    void ShowOwner(const QString &displayName, const QString &stateCaption, const QPixmap &head);
    QString OwnerText() const;

    std::function<void()> OnUnlock;

private:
    QLabel *m_head = nullptr;
    QLabel *m_name = nullptr;
    QPushButton *m_unlock = nullptr;
};

} // namespace zam::app
