#include "client/info/ExInformation.h"

#include "client/core/ZamtrelUser.h"
#include "client/protocol/PagedList.h"

#include <tuple>

namespace {

// The sixteen text fields in their line order (the sex is the second line, the introduction last). A user keeps most
// of them as card texts (TCardText), the information record as QStrings.
template <typename Record> auto exTextFields(Record &r)
{
    return std::tie(r.TrueName, r.Company, r.Branch, r.Duty, r.Calling, r.Country, r.Province, r.City, r.Tel, r.Mobile,
                    r.Email, r.Post, r.Address, r.URL, r.ShortMobile, r.OfficeID);
}
constexpr qsizetype ExTextFieldCount = 16;

template <typename Record> QStringList exTexts(const Record &r)
{
    return std::apply([](const auto &...f) { return QStringList{static_cast<const QString &>(f)...}; },
                      exTextFields(r));
}

// Sets the first fields from texts, in line order; the fields beyond keep their values.
template <typename Record> void setExTexts(Record &r, const QStringList &texts)
{
    qsizetype i = 0;
    std::apply([&](auto &...f) { ((i < texts.size() ? void(f = texts[i++]) : void()), ...); }, exTextFields(r));
}

} // namespace

TZamtrelUserExInformation TZamtrelUserExInformation::Of(const TZamtrelUser &user)
{
    TZamtrelUserExInformation r;
    setExTexts(r, exTexts(user));
    r.Intro = user.Intro;
    r.Sex = user.Sex;
    r.Secret = user.Secret;
    return r;
}

QString TZamtrelUserExInformation::ToText() const
{
    const QStringList fields = exTexts(*this);
    QStringList lines;
    lines << fields.first() << QString::number(Sex) << fields.mid(1);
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
    QStringList fields;
    QString line;
    if (!cursor.Next(line))
        return;
    fields << line;
    if (!cursor.Next(line)) {
        setExTexts(user, fields);
        return;
    }
    int sex = 2;
    user.Sex = (zam::ParseDecimal(line, sex) && sex >= 0 && sex <= 2) ? uint8_t(sex) : 2;
    while (fields.size() < ExTextFieldCount && cursor.Next(line))
        fields << line;
    setExTexts(user, fields);
    if (fields.size() < ExTextFieldCount)
        return;
    user.Intro = lines.mid(cursor.Position()).join(QLatin1String("\r\n")).trimmed();
}
