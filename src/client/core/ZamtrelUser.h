#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class IZamtrelChatHost;
class TZamtrelPtoPBox;
class TUserContext;

// The online state of a user: one byte on the wire.
enum TZamtrelLoginState : uint8_t {
    stOffline = 0,
    stOnline = 1,
    stLeave = 2,
    stBusy = 3,
    stMute = 4,
    stHidden = 5,
};

// The fixed caption of a state ("离线", "在线", ...); an empty text for a value out of range.
QString LoginStateCaption(int state);
// The fixed caption of a sex value: 0 "男", 1 "女", 2 "未设置"; an empty text for a value out of range.
QString SexCaption(int sex);
// Called when a language is applied: the state and sex captions are part of the protocol's vocabulary and keep their
// fixed texts whatever the language file holds, so nothing is read from it.
void LoadStateCaptions(const QString &LanguageFile);
// Offline and invisible do not count as online.
inline bool IsOnlineState(int state)
{
    return state != stOffline && state != stHidden;
}
// Away and busy carry a leave message on the wire.
inline bool StateCarriesLeaveMessage(int state)
{
    return state == stLeave || state == stBusy;
}

// A text of a user that most people leave empty (their card's rarer fields, remarks, watchword, leave message...). An
// organisation holds tens of thousands of users: until set it takes the room of a pointer instead of a QString's three
// words, and once set it holds a QString for good. Reads as a const QString &.
class TCardText
{
public:
    TCardText() = default;
    TCardText(const QString &text) { *this = text; }
    TCardText(const TCardText &other)
        : TCardText(other.text())
    {
    }
    TCardText &operator=(const TCardText &other) { return *this = other.text(); }
    TCardText &operator=(const QString &text);
    const QString &text() const;
    operator const QString &() const { return text(); }
    bool isEmpty() const { return !m_text || m_text->isEmpty(); }
    qsizetype size() const { return m_text ? m_text->size() : 0; }
    QString trimmed() const { return text().trimmed(); }
    void clear() { *this = QString(); }
    friend bool operator==(const TCardText &a, const QString &b) { return a.text() == b; }
    friend bool operator!=(const TCardText &a, const QString &b) { return a.text() != b; }

private:
    std::unique_ptr<QString> m_text;
};

// What the client knows about one person: plain values, copied as a whole when a newer list updates a user in place.
struct TZamtrelUserFields
{
    QString LoginName;
    QString DisplayName;
    TCardText Watchword;
    TCardText Remark;
    TCardText Note;
    TCardText RemarkTel;
    TCardText RemarkMobile;
    TCardText LeaveMessage;
    TCardText IPAddress;
    TCardText HeadImageHashValue;
    double SNSSeenTime = 2.0;
    double SNSUpdateTime = 2.0;
    QString BranchID;
    TCardText TrueName, Company, Branch, Duty, Calling, Country, Province, City;
    QString Tel, Mobile, Email;
    TCardText Post, Address, URL, Intro;
    TCardText ShortMobile, OfficeID;
    TCardText OfflineAutoResponse;
    IZamtrelChatHost *Client = nullptr;
    // Not owned: the box stands in the client's box list, which frees it.
    TZamtrelPtoPBox *PtoPBox = nullptr;
    // The small values together, without the padding each would have between the texts.
    uint32_t Version = 0;
    uint16_t ListenPort = 0;
    uint8_t Sex = 2;
    uint8_t LoginState = stOffline;
    uint8_t HeadImageFileType = 255;
    uint8_t Secret = 0;
    bool HasCamera = false;
    bool HasMicrophone = false;
    // Cleared by every state change; kept for the views.
    bool Flag1 = false;
    bool Flag2 = false;
    bool SNSUpdateSeen = false;
    bool OfflineAutoResponseEnabled = false;
    bool ExInfoLoaded = false;
    bool OfflineAutoResponseKnown = false;
};

// One person the client knows about. A user object belongs to one of the client's lists and lives at most as long as
// the connection (organisation and address-book users longer): whatever lives longer holds the login name and looks
// the user up again (TUserRef).
class TZamtrelUser : public TZamtrelUserFields
{
public:
    // Reads the time the user's personal-space update was last looked at, unless the caller fills it (a friend list
    // reads the file once for all its users).
    TZamtrelUser(const QString &ALoginName, IZamtrelChatHost *AClient, bool readSeenTime = true);
    TZamtrelUser(const TZamtrelUser &) = delete;
    TZamtrelUser &operator=(const TZamtrelUser &) = delete;
    // Users come from blocks of their own (UserBlocks.h): an organisation makes tens of thousands at once.
    static void *operator new(std::size_t size);
    static void operator delete(void *user, std::size_t size);

    // Remark when set and the client shows remarks, else DisplayName.
    QString GetCaption() const;
    // The user's chat box, made on first use (owned by the client's box list).
    TZamtrelPtoPBox *GetPtoPBox();
    // Head-image file of the user's folder by hash and type; a cached file whose digest differs is deleted so it is
    // fetched again. Empty for an unknown type.
    QString GetHeadImageFileName() const;
    void MarkSNSUpdateSeen();
    void SetCardFields(const QString &ADisplayName, const QString &ACompany, const QString &ABranch,
                       const QString &ADuty, const QString &ATel, const QString &AMobile, const QString &AEmail);
    // Fills the empty basic fields from the user-information cache of the current login.
    void LoadCachedInformation();
    // Writes the basic fields to the user-information cache of the current login; false when it could not.
    bool SaveCachedInformation() const;
    // Takes every value of a fresh copy read from a newer list; the object, its client and its chat box stay.
    void UpdateFrom(const TZamtrelUser &fresh);

private:
    // The folders of the client the user belongs to.
    std::shared_ptr<const TUserContext> userContext() const;
};
