#pragma once

// The chat windows' faces and pictures over the faces area: the picker, picture files checked into a run-time copy,
// the paste of files, web pages and bitmaps, and the screen capture.

#include "app/chat/TalkingFormHost.h"

#include <functional>

namespace zam::app {

class IUserNotices;
class TChatWindows;

namespace faces {
class TFaceArea;
class TBrowserCacheLookup;
} // namespace faces

class TChatFaceTools : public ITalkingFormFaces
{
public:
    // area: the login's faces area, asked for each time (none yet: no picker); receivedFaces: the folder of the
    // copies (the login's, asked for each time).
    TChatFaceTools(std::function<faces::TFaceArea *()> area, TChatWindows &chats, IUserNotices &notices,
                   std::function<QString()> receivedFaces, faces::TBrowserCacheLookup *cache = nullptr);

    void ShowPicker(TTalkingForm &form, const QPoint &globalPos) override;
    bool InsertPicture(TTalkingForm &form, const QString &fileName) override;
    bool Paste(TTalkingForm &form) override;
    void Capture(TTalkingForm &form) override;
    // A captured picture saved into the received faces and put into the form's input box.
    bool InsertCaptured(TTalkingForm &form, const QImage &picture);

private:
    std::function<faces::TFaceArea *()> m_area;
    TChatWindows &m_chats;
    IUserNotices &m_notices;
    std::function<QString()> m_receivedFaces;
    faces::TBrowserCacheLookup *m_cache;
};

} // namespace zam::app
