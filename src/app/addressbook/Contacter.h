#pragma once

// One contact read from an outside source (CSV, vCard, a .wab file). Every reader produces these; only the name,
// mobile, telephone, e-mail and remark reach the address book.

#include <QString>

#include <vector>

namespace zam::app {

struct TContacter
{
    QString Name, Gender, NickName, Birthday, Mobile, Email, Company, Tel, Title, NamePrefix, Country, StateOrProvince,
        Locality, Street, PostalCode, Comment;
};

// What a reader hands back: the records, or why the source was refused (naming the line or record).
struct ImportResult
{
    bool Ok = false;
    QString Error;
    std::vector<TContacter> Contacters;
    int Skipped = 0; // rows without a name, left out
};

} // namespace zam::app
