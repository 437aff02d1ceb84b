#pragma once

#include <cstdint>

// Result codes of the login and registration frames, one byte on the wire.
enum TZamtrelLoginResultType : uint8_t {
    rtLoginOK = 0,
    rtCanUpdate = 1, // logged in; a newer version exists
    rtMustUpdate = 2,
    rtVersionError = 3,
    rtAuthorizationError = 4,
    rtOther = 5,
    rtLoginErrorByDisplayName = 6,
};

enum TZamtrelRegResultType : uint8_t {
    rgRegOK = 0,
    rgCanUpdate = 1,
    rgMustUpdate = 2,
    rgVersionError = 3,
    rgLoginNameExist = 4,
    rgOther = 5,
};

// The objects and records the client's events carry; each is defined with the part of the client that makes it.
class TZamtrelUser;
class TZamtrelMessage;
class TZamtrelTeam;
class TZamtrelTeamMessage;
class TZamtrelSystemMessage;
class TSearchResultRecord;
class TSearchTeamResultRecord;
class TWebTabRecord;
class TSystemNotices;
class TFastStreamTransmitter;
class TSendFileRequestInfo;
