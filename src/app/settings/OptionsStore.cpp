/*
 * Keeps the option records in memory and writes changed ones to their files. It holds two sets of
 * folders: m_folders for the machine-wide defaults, and m_userFolders, whose user folder stays
 * empty until SetUserFolder is called. The setters change the record first and save afterwards, so
 * a new value holds in memory even when the write fails.
 */
#include "app/settings/OptionsStore.h"

#include "base/Logging.h"

namespace zam::app {

TOptionsStore::TOptionsStore(SettingsFolders folders, QObject *parent)
    : QObject(parent)
    , m_folders(std::move(folders))
{
    // A user folder given with the folders is no login's yet: the first login's settings set it.
    m_userFolders = m_folders;
    m_userFolders.UserFolder.clear();
}

void TOptionsStore::SetUserFolder(const QString &folder)
{
    // User() puts in its own slash, so one trailing slash is dropped: "/data/u1/" becomes
    // "/data/u1".
    m_userFolders.UserFolder = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
}

void TOptionsStore::SetShowMainFormOnStart(bool value)
{
    if (value == Defaults.ShowMainFormOnStart)
        return;
    Defaults.ShowMainFormOnStart = value;
    SaveDefaults();
}

void TOptionsStore::SetTalkingFormBounds(const QRect &frame)
{
    Defaults.TalkingForm = {frame.left(), frame.top(), frame.width(), frame.height()};
    // A failed write is only logged; the new bounds still serve for this session.
    try {
        SaveDefaults();
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "chat window bounds not saved:" << e.what();
    }
}

void TOptionsStore::SetSMSFormBounds(const QRect &frame)
{
    Defaults.SMSForm = {frame.left(), frame.top(), frame.width(), frame.height()};
    try {
        SaveDefaults();
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "SMS window bounds not saved:" << e.what();
    }
}

void TOptionsStore::SaveDefaults()
{
    SaveDefaultConfig(m_folders, Defaults);
}

void TOptionsStore::SaveStyle()
{
    // With an empty user folder, User() would give a path at the root of the file system.
    if (!m_userFolders.UserFolder.isEmpty())
        SaveStyleConfig(m_userFolders, Style);
}

void TOptionsStore::SaveCustomFaces()
{
    Faces.SaveCustomFaces(m_folders);
}

void TOptionsStore::SetTalkingFormAlwaysOnTop(bool value)
{
    Style.TalkingFormAlwaysOnTop = value;
    SaveStyle();
}

void TOptionsStore::SetCtrlEnterSendMessage(bool value)
{
    Style.CtrlEnterSendMessage = value;
    SaveStyle();
}

void TOptionsStore::SetCopyScreenHideTalkForm(bool value)
{
    Style.CopyScreenHideTalkForm = value;
    SaveStyle();
}

void TOptionsStore::SetShowGroup(bool value)
{
    Groups.ShowGroup = value;
    if (!m_userFolders.UserFolder.isEmpty()) {
        try {
            SaveShowGroup(m_userFolders, value);
        } catch (const std::exception &e) {
            qCWarning(lcUi) << "show-groups choice not saved:" << e.what();
        }
    }
    // Sent even when nothing was written, so the views follow the value in memory.
    emit ShowGroupChanged(value);
}

} // namespace zam::app
