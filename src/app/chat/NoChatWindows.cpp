#include "app/chat/NoChatWindows.h"

#include "app/chat/ChatLogging.h"
#include "app/services/MainRecords.h"

namespace zam::app {

bool NoChatWindows::ShowTalkingForm(const QString &loginName, bool)
{
    qCInfo(lcChat) << "a chat with" << loginName << "was asked for; chat windows are not part of this build";
    return false;
}

std::unique_ptr<TFace> NoChatWindows::ExecuteAddFaceDialog(QWidget *, const QString &fileName, const QString &,
                                                           const QString &)
{
    qCInfo(lcChat) << "adding" << fileName << "as a face needs the face dialog, not part of this build";
    return nullptr;
}

} // namespace zam::app
