#pragma once

#include <QString>

#include <optional>

// The file node that offline files go through, from "OfflinefilesServerConfig.xml" in the program's XML folder. The
// file has no defaults: when it is missing or broken the chat window still works, with offline files switched off
// and a line that says why.
namespace zam::app {

struct TFileNodeConfig
{
    QString Address;
    quint16 Port = 0;
    int PackageSize = 0;
};

struct TFileNodeConfigResult
{
    std::optional<TFileNodeConfig> Config;
    QString Error; // for the user when Config is empty
};

inline constexpr const char *FileNodeConfigFileName = "OfflinefilesServerConfig.xml";
// Upload chunks above this are refused as a broken setting.
inline constexpr int MaxPackageSize = 16 * 1024 * 1024;

TFileNodeConfigResult LoadFileNodeConfig(const QString &path);
// The file in the program's XML folder.
QString FileNodeConfigPath();

} // namespace zam::app
