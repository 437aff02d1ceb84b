#include "client/info/ExInformation.h"

#include "client/core/ZamtrelUser.h"
#include "client/protocol/PagedList.h"

namespace {

// The seventeen text fields in their line order (the sex is the second line); the introduction is last. A user keeps
// most of them as card texts (TCardText), the information record as QStrings: f gets the i-th field of either.
constexpr size_t ExTextFieldCount = 16;
template <typename Record, typename F> void withExTextField(Record &r, size_t i, F &&f)
{
    switch (i) {
    case 0:
        f(r.TrueName);
        break;
    case 1:
        f(r.Company);
        break;
    case 2:
        f(r.Branch);
        break;
    case 3:
        f(r.Duty);
        break;
    case 4:
        f(r.Calling);
        break;
    case 5:
        f(r.Country);
        break;
    case 6:
        f(r.Province);
        break;
    case 7:
        f(r.City);
        break;
    case 8:
        f(r.Tel);
        break;
    case 9:
        f(r.Mobile);
        break;
    case 10:
        f(r.Email);
        break;
    case 11:
        f(r.Post);
        break;
    case 12:
        f(r.Address);
        break;
    case 13:
        f(r.URL);
        break;
    case 14:
        f(r.ShortMobile);
        break;
    case 15:
        f(r.OfficeID);
        break;
    default:
        break;
    }
}

template <typename Record> QString exTextField(const Record &r, size_t i)
{
    QString text;
    withExTextField(r, i, [&](const auto &field) { text = static_cast<const QString &>(field); });
    return text;
}

} // namespace

TZamtrelUserExInformation TZamtrelUserExInformation::Of(const TZamtrelUser &user)
{
    TZamtrelUserExInformation r;
    for (size_t i = 0; i < ExTextFieldCount; ++i)
        withExTextField(r, i, [&](auto &to) { to = exTextField(user, i); });
    r.Intro = user.Intro;
    r.Sex = user.Sex;
    r.Secret = user.Secret;
    return r;
}

QString TZamtrelUserExInformation::ToText() const
{
    QStringList lines;
    lines << exTextField(*this, 0) << QString::number(Sex);
    for (size_t i = 1; i < ExTextFieldCount; ++i)
        lines << exTextField(*this, i);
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
    QString line;
    if (!cursor.Next(line))
        return;
    withExTextField(user, 0, [&](auto &field) { field = line; });
    if (!cursor.Next(line))
        return;
    int sex = 2;
    user.Sex = (zam::ParseDecimal(line, sex) && sex >= 0 && sex <= 2) ? uint8_t(sex) : 2;
    for (size_t i = 1; i < ExTextFieldCount; ++i) {
        if (!cursor.Next(line))
            return;
        withExTextField(user, i, [&](auto &field) { field = line; });
    }
    user.Intro = lines.mid(cursor.Position()).join(QLatin1String("\r\n")).trimmed();
}
