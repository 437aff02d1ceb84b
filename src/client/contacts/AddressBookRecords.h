#pragma once

#include <QString>

#include <cstdint>

class TUserContext;

// One source of system messages and the own user's two choices for it.
class TSysMsgInterface
{
public:
    bool OptionB = false;
    bool OptionA = false;
    QString InterfaceID;
    QString InterfaceName;
    QString Description;
    bool Hidden = false;
    int Kind = 0;
};

// One web tab of the main window.
class TWebTabRecord
{
public:
    QString ID;
    QString Name;
    // File name of the tab icon (its last part only: it names a file of the download folder).
    QString Image;
    QString NavigateType; // "GET", "POST" or other
    QString PostFields;
    QString URL;
    bool MustShow = false;
    QString Extra;

    // The local file of the tab icon in the download folder; empty when the tab names no usable icon.
    QString GetLocalFileName(const TUserContext &context) const;
};
