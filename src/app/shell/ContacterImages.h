#pragma once

// The small pictures of the contact-selection dialogs, as one list with fixed indexes.

#include "base/Paths.h"

#include <QImage>
#include <QList>
#include <QString>

namespace zam::app {

// The indexes of ContacterImageList.
enum ContacterImageIndex {
    ciHeadOffline = 0, // the default head, greyed
    ciHead = 1,
    ciHeadLeave = 2, // the default head with the away badge at its lower left
    ciOpenFolder = 3,
    ciCloseFolder = 4,
    ciTeam = 5,
    ciSystemMessage = 6,
    ciSearch = 7,
    ciSMS = 8,
    ciCount = 9,
};

// Fills list (emptied first) with the nine pictures, read from root (the program's assets). A picture that cannot be
// read stays an empty QImage at its index, so later indexes never shift, and is logged as a warning.
void LoadContacterImageList(QList<QImage> &list, const QString &root = zam::paths::assetRoot());

} // namespace zam::app
