#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class TZamtrelUser;

// The extended information of a user: 17 texts and the sex, as one record. Its text form (frame payloads) is one line
// per field in a fixed order, each ended by LF, the introduction last over as many lines as it needs.
struct TZamtrelUserExInformation
{
    QString TrueName, Company, Branch, Duty, Calling, Country, Province, City, Tel, Mobile, Email, Post, Address, URL,
        Intro, ShortMobile, OfficeID;
    uint8_t Sex = 2;
    uint8_t Secret = 0;

    static TZamtrelUserExInformation Of(const TZamtrelUser &user);
    bool operator==(const TZamtrelUserExInformation &o) const = default;

    QString ToText() const;
    // Fills the user's fields from the front of the text; lines that are not there leave their fields as they were.
    static void ApplyText(const QString &text, TZamtrelUser &user);
};
