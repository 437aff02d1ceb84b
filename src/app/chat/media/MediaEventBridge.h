#pragma once

// The client's voice, video and remote-assistance events as the program hands them to the chat windows: which event
// calls which method of the contact's TChatMediaSessions. The program and the media tests register the same table.

#include "base/Registration.h"

#include <QString>

#include <functional>

namespace zam::app {
class TClientEvents;
}

namespace zam::app::chatmedia {

class TChatMediaSessions;

// Where an event of a contact goes: the sessions of the contact's chat window.
struct MediaSessionsLookup
{
    // An invitation of the contact: its window, opened (and brought to the user's notice) when there is none;
    // nullptr when no window can show it.
    std::function<TChatMediaSessions *(const QString &login)> ForInvitation;
    // Every other event: the sessions of the contact's window while it is there, else nullptr (the event then has
    // nothing to show).
    std::function<TChatMediaSessions *(const QString &login)> Existing;
};

// Registers the listeners of all 25 media events on the event bridge; they hear while `tokens` holds them.
void ListenMediaEvents(TClientEvents &events, MediaSessionsLookup lookup, zam::Registrations &tokens);

} // namespace zam::app::chatmedia
