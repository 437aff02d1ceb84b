#pragma once

#include <QString>

namespace zam::sovik {

// The three list positions the user chose; -1 where a list was empty.
struct DeviceChoice
{
    int video = -1;
    int microphone = -1;
    int speaker = -1;
};

// Soviks.XML, the device file the main program reads before a video or audio chat: read from where the main program
// reads it (the writable copy in the data folder, else the installed seed) and written to the writable copy. The
// rest of the file keeps its form; an element the file lacks is added.
QString DeviceChoiceSource();
QString DeviceChoiceTarget();

// Raises zam::Exception with the reason when the file cannot be read, is not XML or cannot be written; nothing is
// written then.
void SaveDeviceChoice(const DeviceChoice &choice);

} // namespace zam::sovik
