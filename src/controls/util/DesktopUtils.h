#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Clipboard, sound and window helpers of the main and chat windows. Main thread only.
namespace zam {

// Puts the HTML (as rich text) and the plain text on the clipboard, each only when it is not empty.
void CopyHtmlToClipboard(const QString &plainText, const QString &html);

// Starts playing a wave file and returns at once; a missing or unplayable file is ignored. A relative name is
// looked up like the program's other assets ("Sound\msg.wav").
void PlaySoundFile(const QString &fileName);

// A short frame animation between the window's bounds and the tray area (trayArea, else the bottom-right corner of
// the screen): from the tray to the window when fromTray, else the other way.
void AnimateToTray(QWidget *form, bool fromTray, const QRect &trayArea = {});

// Restores a minimised window, shows it, raises it and asks for activation; true when it is the active window
// afterwards (window managers may decline or grant activation later).
bool ForceForegroundWindow(QWidget *window);

} // namespace zam
