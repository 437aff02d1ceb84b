/*
 * Stateless choices for a tab strip and an address box: callers pass in a text, a page count or a
 * list and act on the answer. RememberAddress alone changes something, the list it is given.
 */
#include "app/web/WebTabRules.h"

#include <QStringList>

namespace zam::app::web {

int AddressImageIndex(const QString &address)
{
    // A colon in second place marks a drive letter, as in "C:\a.htm"; the size test keeps at(1)
    // inside the text.
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ||
        (address.size() > 1 && address.at(1) == QLatin1Char(':')))
        return 2;
    if (address.startsWith(QLatin1String("ftp:"), Qt::CaseInsensitive))
        return 1;
    return 0;
}

QString FitTabTitle(const QString &title, const std::function<int(const QString &)> &width)
{
    const QString dots = QStringLiteral("...");
    QString t = title;
    // Each round drops the old dots and one more character: "abcdef" becomes "abcde...", then
    // "abcd...". The size test ends the loop when even the bare dots measure too wide.
    while (width(t) > 138) {
        if (t.size() <= 3) {
            t = dots;
            break;
        }
        if (t.endsWith(dots))
            t.chop(3);
        t.chop(1);
        t += dots;
    }
    // A blank has a width; a font that measures it as nothing must not hang the strip.
    for (int guard = 0; width(t) < 88 && guard < 200; ++guard)
        t += QLatin1Char(' ');
    return t + QLatin1Char(' ');
}

bool OpensNewPage(int tag, int pageCount)
{
    return tag == NoPendingLogin || tag == NewWindowTag || pageCount == 0;
}

CloseAction CloseActionFor(int pageCount)
{
    return pageCount < 2 ? CloseAction::ShowBlank : CloseAction::RemovePage;
}

void RememberAddress(QStringList &list, const QString &address, int max)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return;
    // Runs backwards so a removal does not shift entries still to be checked. Removing before
    // prepending moves a known address to the front in its new spelling.
    for (int i = list.size() - 1; i >= 0; --i)
        if (list.at(i).compare(a, Qt::CaseInsensitive) == 0)
            list.removeAt(i);
    list.prepend(a);
    while (list.size() > max)
        list.removeLast();
}

} // namespace zam::app::web
