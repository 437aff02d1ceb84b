#include "client/info/ExInformation.h"

#include "client/core/ZamtrelUser.h"
#include "client/protocol/PagedList.h"

#include <array>

namespace {

// The seventeen text fields in their line order (the sex is the second line).
template <typename Record> auto textFields(Record &r)
{
    return std::array{&r.TrueName, &r.Company, &r.Branch, &r.Duty, &r.Calling, &r.Country, &r.Province,    &r.City,
                      &r.Tel,      &r.Mobile,  &r.Email,  &r.Post, &r.Address, &r.URL,     &r.ShortMobile, &r.OfficeID};
}

} // namespace

TZamtrelUserExInformation TZamtrelUserExInformation::Of(const TZamtrelUser &user)
{
    TZamtrelUserExInformation r;
    const auto from = textFields(user);
    const auto to = textFields(r);
    for (size_t i = 0; i < from.size(); ++i)
        *to[i] = *from[i];
    r.Intro = user.Intro;
    r.Sex = user.Sex;
    r.Secret = user.Secret;
    return r;
}

QString TZamtrelUserExInformation::ToText() const
{
    QStringList lines;
    const auto fields = textFields(*this);
    lines << *fields[0] << QString::number(Sex);
    for (size_t i = 1; i < fields.size(); ++i)
        lines << *fields[i];
    QString intro = Intro;
    intro.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines << intro;
    QString text;
    for (QString &l : lines) {
        // A field cannot carry a line break of its own, except the introduction, which is last.
        if (&l != &lines.last())
            l.remove(QLatin1Char('\n'));
        text += l + QLatin1Char('\n');
    }
    return text;
}

void TZamtrelUserExInformation::ApplyText(const QString &text, TZamtrelUser &user)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    zam::LineCursor cursor(lines);
    const auto fields = textFields(user);
    QString line;
    if (!cursor.Next(line))
        return;
    *fields[0] = line;
    if (!cursor.Next(line))
        return;
    int sex = 2;
    user.Sex = (zam::ParseDecimal(line, sex) && sex >= 0 && sex <= 2) ? uint8_t(sex) : 2;
    for (size_t i = 1; i < fields.size(); ++i) {
        if (!cursor.Next(line))
            return;
        *fields[i] = line;
    }
    user.Intro = lines.mid(cursor.Position()).join(QLatin1String("\r\n")).trimmed();
}
