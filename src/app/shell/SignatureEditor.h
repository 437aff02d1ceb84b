#pragma once

// Editing the own signature on the top bar of the work area: a click on the signature caption opens an edit box over
// it filled with the signature; Enter, leaving the box or the program losing the focus ends the editing. A changed
// signature is shown at once (shortened with "..." and its full text as hint when it is too wide) and sent to the
// server with the own display name; an unchanged one, the invitation text or a signature typed while logged out
// sends nothing.

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QFontMetrics;

namespace zam::app {

// The invitation shown while the signature is empty.
inline const QString kWatchwordHint = QStringLiteral("在此键入您的个性签名");

// A caption fitted to a width: while it is wider than maxWidth and longer than three characters, a trailing "..." is
// taken off, then the last character, and "..." appended; the hint (the full text) is shown exactly when it was cut.
struct FittedCaption
{
    QString caption;
    bool hintShown = false;
};
FittedCaption FitWatchwordCaption(const QString &text, const QFontMetrics &metrics, int maxWidth);

// What ending the editing sends: the trimmed text, when logged in and it differs (letter case counts) from the own
// signature and from the invitation text; nothing otherwise.
std::optional<QString> WatchwordToSend(bool loggedIn, const QString &typed, const QString &ownWatchword);

class TSignatureEditor : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<bool()> loggedIn;
        // The own user's signature and display name as the client has them.
        std::function<QString()> ownWatchword;
        std::function<QString()> ownDisplayName;
        // Sends the own display name and the new signature to the server.
        std::function<void(const QString &displayName, const QString &watchword)> send;
    };

    // bar is the top bar (its width limits the caption), caption the signature label on it.
    TSignatureEditor(QWidget &bar, QLabel &caption, Hooks hooks);
    ~TSignatureEditor() override;

    // spbWatchwordClick: only while logged in.
    void Begin();
    // edWatchwordExit: also on Enter and when the program loses the focus while the box is shown.
    void End();
    bool Editing() const;
    QLineEdit *Edit() const { return m_edit; }
    // Shows a signature on the caption, fitted to the bar (also what the own state shows).
    void ShowCaption(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_bar;
    QPointer<QLabel> m_caption;
    QPointer<QLineEdit> m_edit;
    Hooks m_hooks;
    bool m_ending = false;
};

} // namespace zam::app
