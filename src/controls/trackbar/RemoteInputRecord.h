#pragma once

#include "client/media/RemoteInputRecord.h"

#include <QtGlobal>

// The record the remote-control view hands to its owner is the transmitter's wire record itself: the owner passes it
// on unchanged.
namespace zam {

using TRemoteInputRecord = media::RemoteInputRecord;

// The virtual-key code of a Qt key (letters, digits, function, editing, arrow and modifier keys, the keypad and
// the common punctuation); 0 for a key without one.
quint32 VirtualKeyOf(int qtKey, bool keypad = false);

} // namespace zam
