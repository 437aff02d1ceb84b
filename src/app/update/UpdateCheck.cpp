/*
 * Compares the version of a downloaded description file with the installed one and starts the
 * local updater when they differ. CheckForUpdate and DownloadWeather both hand their work to one
 * TDownFile, whose completion callback leads to DownFileCompleted. That method goes by the file
 * alone: whether it exists, then whether its extension marks an update description or a weather
 * text.
 */
#include "app/update/UpdateCheck.h"

#include "app/update/UpdateLogging.h"
#include "base/IniFile.h"
#include "client/download/DownFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace zam::app {

// A file that cannot be opened gives three empty texts, and lines after the third are ignored.
WeatherText ReadWeatherFile(const QString &fileName)
{
    WeatherText w;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return w;
    QTextStream in(&f);
    QString *const lines[] = {&w.city, &w.text2, &w.weather};
    for (QString *line : lines) {
        if (in.atEnd())
            break;
        *line = in.readLine();
    }
    return w;
}

// A missing file and a missing key are told apart: the first gives an empty string, the second
// dflt.
QString ReadUpdateVersion(const QString &iniFile, const QString &dflt)
{
    if (!QFileInfo::exists(iniFile))
        return {};
    return IniFile(iniFile).readString(QStringLiteral("Version"), QStringLiteral("Version"), dflt).trimmed();
}

UpdateCheck::UpdateCheck(IUpdateHost &host) : m_host(host), m_down(std::make_unique<TDownFile>())
{
    // Failures are logged but passed on as well; DownFileCompleted then stops if no file is there.
    m_down->SetOnComplete([this](const QString &, const QString &fileName, const QString &error, bool success) {
        if (!success)
            qCInfo(lcUpdate) << "download of" << QFileInfo(fileName).fileName() << "failed:" << error;
        DownFileCompleted(fileName);
    });
}

UpdateCheck::~UpdateCheck() = default;

QString UpdateCheck::DownloadedFile() const
{
    return m_host.DocumentsFolder() + QStringLiteral("/Update/Update.dat");
}

void UpdateCheck::CheckForUpdate(const QString &loginServerAddress)
{
    QDir().mkpath(m_host.DocumentsFolder() + QStringLiteral("/Update"));
    const QString target = DownloadedFile();
    // The old copy goes first because the completion only checks that the file exists: after a
    // failed download, a leftover would be read as the new version.
    if (QFileInfo::exists(target)) {
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(target);
    }
    m_down->Download(QStringLiteral("http://") + loginServerAddress + QStringLiteral("/Update/Update.dat"), target);
}

void UpdateCheck::DownloadWeather(const QString &url, const QString &fileName)
{
    m_down->Download(url, fileName);
}

void UpdateCheck::DownFileCompleted(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return;
    // The extension is compared in upper case, so "Update.dat" and "UPDATE.DAT" both count as
    // update descriptions.
    if (QFileInfo(fileName).suffix().toUpper() != QLatin1String("DAT")) {
        m_host.ShowWeather(ReadWeatherFile(fileName));
        return;
    }
    QString installed = ReadUpdateVersion(m_host.ProgramFolder() + QStringLiteral("Update.dat"));
    if (installed.isEmpty())
        installed = QStringLiteral("1.0.0.0");
    const QString downloaded = ReadUpdateVersion(fileName);
    if (downloaded == installed) {
        qCInfo(lcUpdate) << "version" << installed << "is current";
        return;
    }
    // The updater is a program of the installation, never something downloaded.
    const QString updater = m_host.ProgramFolder() + QStringLiteral("Update");
    qCInfo(lcUpdate) << "version" << downloaded << "is offered, installed" << installed;
    if (!QFileInfo(updater).isExecutable() || !m_host.StartProgram(updater))
        qCWarning(lcUpdate) << "no updater beside the program to install version" << downloaded;
}

} // namespace zam::app
