#pragma once

#include <QString>

// The local folder tree of the protocol client. The path functions here are those of the process-wide last login, for
// code that runs without a client; the client and its parts use the TUserContext of their own login instead. Every
// function creates its folder when missing and returns it with a trailing "/".
class TZamtrelClientFolders
{
public:
    // The login name the per-user folders belong to; set by the client at each successful login.
    static QString CurrentLoginName();
    static void SetCurrentLoginName(const QString &loginName);

    // The per-user folder name of a login: without the domain prefix (up to the first "+"), made safe as one folder.
    static QString UserFolderName(const QString &loginName);

    static QString GetUserPath();             // data root + "Users/<login>/"
    static QString GetDownloadFilesPath();    // user folder + "DownloadFiles/"
    static QString GetFileExtImagesPath();    // user folder + "FileExtImages/"
    static QString GetReceivedFacesPath();    // user folder + "ReceivedFaces/"
    static QString GetMyFacesPath();          // user folder + "MyFaces/"
    static QString GetCacheFacesPath();       // MyFaces folder + "CacheFaces/"
    static QString GetHeadImagesPath();       // user folder + "HeadImages/"
    static QString GetUserInformationsPath(); // user folder + "UserInformations/"

    // A digest that names a cached file (head image, face, icon) as 32 lowercase hex digits; empty for anything else.
    // Such names come from the server or a peer, and "../x" must never reach a file operation.
    static QString SafeHashName(const QString &hash);
};
