#pragma once

#include <QString>

class QWebEnginePage;

namespace zam {

// One page of the views that show only our own pages (the chat views), written with the page they all start from and
// never shown, kept for the next such view to take. The engine starts a profile's renderer with the profile's first
// page, which made a chat window opening alone cost 150-300 ms more than one opening beside another; the view that
// takes the spare finds the renderer running and its page written. Once taken, another is written after a pause, so
// that the next window finds one too. The spare keeps the renderer while no chat window is open; beside open windows
// it adds one empty document to the renderer they share.
class TSpareOwnPage
{
public:
    // From now on keeps a spare written with this HTML, the first one made after delayMs and once the program is idle
    // (so that it does not slow what the program is doing now); the same HTML again changes nothing. An empty HTML
    // stops keeping one and frees the spare.
    static void Keep(const QString &html, int delayMs);
    // A spare is written and waits to be taken.
    static bool IsReady();

    struct TTaken
    {
        QWebEnginePage *Page = nullptr;
        QString Html;
    };
    // The spare when it is written, which the caller then owns (the next one is made after RefillDelayMs); nothing
    // while there is none or it is still being written.
    static TTaken Take();

    // The pause between a spare's hand-over and the next spare: the window that took it has its start to itself.
    static constexpr int RefillDelayMs = 1000;
};

} // namespace zam
