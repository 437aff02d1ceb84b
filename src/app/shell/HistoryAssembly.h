#pragma once

// What the message-history manager takes from the running program beside its history file: the server's backup, the
// main window's contact groups, the organisation's branches and the system messages' detail pages.

class TZamtrelClient;

namespace zam::app {

class IContactsClient;
class IHistoryBackupServer;
class TOptionsStore;
struct HistoryManagerEnv;

void WireHistoryManager(HistoryManagerEnv &env, TZamtrelClient &client, IContactsClient &contacts,
                        TOptionsStore &options, IHistoryBackupServer &backup);

} // namespace zam::app
