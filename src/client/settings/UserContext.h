#pragma once

#include <QString>

#include <memory>

// The folders of one logged-in user. The client makes one at each login and hands it to its parts and stores, so two
// clients in one process (the end-to-end tests, a second account) each keep their own folders. Every path is created
// when missing and returned with a trailing "/".
class TUserContext
{
public:
    explicit TUserContext(const QString &loginName);

    const QString &LoginName() const { return m_loginName; }

    QString UserPath() const;             // data root + "Users/<login>/"
    QString DownloadFilesPath() const;    // user folder + "DownloadFiles/"
    QString FileExtImagesPath() const;    // user folder + "FileExtImages/"
    QString ReceivedFacesPath() const;    // user folder + "ReceivedFaces/"
    QString MyFacesPath() const;          // user folder + "MyFaces/"
    QString CacheFacesPath() const;       // MyFaces folder + "CacheFaces/"
    QString HeadImagesPath() const;       // user folder + "HeadImages/"
    QString UserInformationsPath() const; // user folder + "UserInformations/"

    // The context of the process-wide last login, for code that runs without a client.
    static std::shared_ptr<const TUserContext> Current();

private:
    QString m_loginName;
};
