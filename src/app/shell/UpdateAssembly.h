#pragma once

// The built-in update check and the report of the update engine's result, as the program runs them: the check over
// the program folder and the user's documents, the report once the server list of a login has come.

#include "app/update/OnlineReport.h"
#include "app/update/UpdateCheck.h"
#include "base/Registration.h"

#include <functional>
#include <memory>

class TZamtrelClient;

namespace zam::app {

class TClientEvents;

class UpdateAssembly : public IUpdateHost
{
public:
    struct ReportTexts
    {
        QString loginName;
        QString displayName;
        QString serverName;
    };
    // programFolder: where the programs lie; reportTexts: the login, the own caption and the chosen server, read when
    // the report goes.
    UpdateAssembly(TZamtrelClient &client, TClientEvents &events, QString programFolder,
                   std::function<ReportTexts()> reportTexts);
    ~UpdateAssembly() override;

    // Downloads the update description from the login server (the main window's check when no engine is installed).
    void CheckForUpdate();

    // IUpdateHost
    QString ProgramFolder() const override;
    QString DocumentsFolder() const override;
    bool StartProgram(const QString &program) override;
    void ShowWeather(const WeatherText &weather) override;

private:
    TZamtrelClient &m_client;
    QString m_programFolder;
    std::function<ReportTexts()> m_reportTexts;
    UpdateCheck m_check;
    OnlineReport m_report;
    zam::Registrations m_events;
};

} // namespace zam::app
