#pragma once

#include <QString>

#include <cstdint>

// One row of a paged user search.
class TSearchResultRecord
{
public:
    QString LoginName;
    QString DisplayName;
    // The third text of the row; the search dialog shows it with the chosen area.
    QString Description;
    uint8_t LoginState = 0;
    uint8_t Sex = 2;
};
