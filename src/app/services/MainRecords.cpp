/*
 * Classifies unread keys, picks their tray pictures, builds department paths and keeps track of
 * network-disk missions. A mission enters itself in its registry's id map when constructed and
 * takes itself out when destroyed, so the registry must outlive it. The maps only point at
 * missions; the registry's queues and live lists own them.
 */
#include "app/services/MainRecords.h"

#include "base/TickClock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace zam::app {

namespace {
// Each prefix pads its word with underscores to this length, for example 37 + 12 for
// "TeamMessage_". A prefix of another length would never match in ClassifyNotReadKey.
constexpr int kPrefixLength = 49;
}

QString TeamMessageKeyPrefix()
{
    return QString(37, QLatin1Char('_')) + QStringLiteral("TeamMessage_");
}

QString SystemMessageKeyPrefix()
{
    return QString(35, QLatin1Char('_')) + QStringLiteral("SystemMessage_");
}

QString SMSMessageKeyPrefix()
{
    return QString(38, QLatin1Char('_')) + QStringLiteral("SMSMessage_");
}

NotReadKeyKind ClassifyNotReadKey(const QString &key)
{
    // A key shorter than 49 characters is taken whole, matches no prefix and so counts as a user's
    // login name.
    const QString head = key.left(kPrefixLength);
    if (head == SMSMessageKeyPrefix())
        return NotReadKeyKind::SMS;
    if (head == TeamMessageKeyPrefix())
        return NotReadKeyKind::Team;
    if (head == SystemMessageKeyPrefix())
        return NotReadKeyKind::SystemMessage;
    return NotReadKeyKind::User;
}

QString FlashTrayIconFile(const QString &key, const QString &headImage)
{
    switch (ClassifyNotReadKey(key)) {
    case NotReadKeyKind::SMS:
        return QStringLiteral("Images\\Small\\SMS.ico");
    case NotReadKeyKind::Team:
        return QStringLiteral("Images\\Small\\Team.ico");
    case NotReadKeyKind::SystemMessage:
        return QStringLiteral("Images\\Small\\SystemMessage.ico");
    case NotReadKeyKind::User:
        break;
    }
    // Only a user key gets this far. A head picture whose file is gone gives way to the default
    // icon.
    if (!headImage.isEmpty() && QFileInfo::exists(headImage))
        return headImage;
    return QStringLiteral("Images\\Small\\DefaultIcon.ico");
}

QString UniqueTickId(const std::function<bool(const QString &)> &taken)
{
    QString id = QString::number(GetTickCount());
    while (taken(id)) {
        id = QString::number(GetTickCount());
        QThread::msleep(10);
        // Pending events are handled while waiting, so other code of this thread may run before
        // the id is returned.
        QCoreApplication::processEvents();
    }
    return id;
}

QString BranchPathOf(const QStringList &chainFromOwnToTop)
{
    if (chainFromOwnToTop.isEmpty())
        return {};
    QString path = chainFromOwnToTop.first();
    // The top-level department is left out unless it is the user's own.
    for (qsizetype i = 1; i + 1 < chainFromOwnToTop.size(); ++i)
        path = chainFromOwnToTop.at(i) + QLatin1Char('/') + path;
    return path;
}

TUploadMission::TUploadMission(NDMissionRegistry &registry, uint8_t kind, int dirId, const QString &localPath)
    : ID(QString::number(kind) + QString::number(dirId) + localPath)
    , Kind(kind)
    , DirID(dirId)
    , LocalPath(localPath)
    , m_registry(registry)
{
    // A second mission with the same id takes over the map entry from the first.
    m_registry.UploadMissionIDs[ID] = this;
}

TUploadMission::~TUploadMission()
{
    auto it = m_registry.UploadMissionIDs.find(ID);
    // The entry is erased only if it still points here, so an older mission going away does not
    // unhook a newer one with the same id.
    if (it != m_registry.UploadMissionIDs.end() && it->second == this)
        m_registry.UploadMissionIDs.erase(it);
}

TDownloadMission::TDownloadMission(NDMissionRegistry &registry, uint8_t kind, const QString &localFolder, int fileId,
                                   const QString &localFile)
    : Kind(kind)
    , FileID(fileId)
    , LocalFile(localFile)
    , LocalFolder(localFolder)
    , m_registry(registry)
{
    ID = UniqueTickId([&](const QString &id) { return registry.DownloadMissionIDs.count(id) > 0; });
    m_registry.DownloadMissionIDs[ID] = this;
}

TDownloadMission::~TDownloadMission()
{
    auto it = m_registry.DownloadMissionIDs.find(ID);
    if (it != m_registry.DownloadMissionIDs.end() && it->second == this)
        m_registry.DownloadMissionIDs.erase(it);
}

void NDMissionRegistry::FreeAllNDMissions()
{
    // Newest first, as the queues were filled; each mission unhooks itself from the id lists.
    while (!LiveUploads.empty())
        LiveUploads.pop_back();
    while (!SavedUploadQueues.empty()) {
        auto &queue = SavedUploadQueues.back();
        while (!queue.empty())
            queue.pop_back();
        SavedUploadQueues.pop_back();
    }
    while (!SavedDownloadQueues.empty()) {
        auto &queue = SavedDownloadQueues.back();
        while (!queue.empty())
            queue.pop_back();
        SavedDownloadQueues.pop_back();
    }
    while (!LiveDownloads.empty())
        LiveDownloads.pop_back();
    UploadMissionIDs.clear();
    DownloadMissionIDs.clear();
}

} // namespace zam::app
