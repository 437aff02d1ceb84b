/*
 * Installs a one-shot event filter on a viewport that writes its text to the contacts log when the
 * next paint event comes.
 */
#include "app/contacts/FirstPaintProbe.h"

#include "app/contacts/ContactsLogging.h"

#include <QEvent>

namespace zam::app {

namespace {

class NextPaintProbe : public QObject
{
public:
    NextPaintProbe(QWidget *viewport, const char *text)
        : QObject(viewport)
        , m_text(text)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            qCDebug(lcContacts).noquote() << m_text;
            // Deletion waits for the event loop because this object's own eventFilter is still
            // running.
            deleteLater();
        }
        // False lets the viewport still paint.
        return false;
    }

private:
    const char *m_text;
};

} // namespace

void LogNextPaint(QAbstractScrollArea &view, const char *text)
{
    if (!lcContacts().isDebugEnabled() || !view.viewport())
        return;
    view.viewport()->installEventFilter(new NextPaintProbe(view.viewport(), text));
}

} // namespace zam::app
