#pragma once

#include "app/settings/FaceSettings.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zam::app {

// A face code from a peer: 32 hexadecimal digits, nothing else (it becomes part of a file name).
bool IsFaceCode(const QString &md5);

// The picture of a face a peer asks for by its code: the user's face list first, then the faces received in chats
// (their files sent without a further test, as listed), else a picture file of that code found by findFaceFile when
// it exists. Nothing for a code that is not a face code.
std::optional<QString> FindRequestedFaceFile(const InputConfigFile &faces, const std::vector<TFace> &received,
                                             const QString &md5,
                                             const std::function<QString(const QString &)> &findFaceFile);

// The small picture of a file type in the user's file-type folder (folder + extension + ".BMP"), drawn from the
// desktop's icon theme when it is not there yet. Empty when no picture can be made.
QString GetFileExtIconFile(const QString &fileName, const QString &folder);

} // namespace zam::app
