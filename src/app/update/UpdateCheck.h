#pragma once

// The built-in update check the program runs when the update engine is not installed: "Update.dat" is downloaded
// from the login server into the documents folder and, when its version differs from the installed copy's, the
// updater beside the program is started. The same download job brings the weather text of the main window; the
// completion tells the two apart by the file's extension.

#include <QString>

#include <functional>
#include <memory>

class TDownFile;

namespace zam::app {

struct WeatherText
{
    QString city;
    QString text2;
    QString weather;
};

// The first three lines of a weather file, in order; missing lines are empty.
WeatherText ReadWeatherFile(const QString &fileName);

// [Version] Version of an INI file, trimmed; dflt when the key is absent, empty when the file does not exist.
QString ReadUpdateVersion(const QString &iniFile, const QString &dflt = QStringLiteral("1.0.0.0"));

// What the check needs of the program around it.
class IUpdateHost
{
public:
    virtual ~IUpdateHost() = default;
    // The folder of the installed programs and "Update.dat", ending in "/".
    virtual QString ProgramFolder() const = 0;
    // The user's documents folder (the downloaded copy goes to its "Update" folder).
    virtual QString DocumentsFolder() const = 0;
    // Starts a program of the installation by absolute path, no shell; false when it did not start.
    virtual bool StartProgram(const QString &program) = 0;
    virtual void ShowWeather(const WeatherText &weather) = 0;
};

class UpdateCheck
{
public:
    explicit UpdateCheck(IUpdateHost &host);
    ~UpdateCheck();

    // Deletes the previous downloaded copy and downloads "http://<server>/Update/Update.dat"; nothing else happens
    // until the completion.
    void CheckForUpdate(const QString &loginServerAddress);
    // The weather text of the main window through the same job.
    void DownloadWeather(const QString &url, const QString &fileName);
    // The end of a download of the job (public for the tests that feed files directly).
    void DownFileCompleted(const QString &fileName);

    // The downloaded copy of the update description.
    QString DownloadedFile() const;

private:
    IUpdateHost &m_host;
    std::unique_ptr<TDownFile> m_down;
};

} // namespace zam::app
