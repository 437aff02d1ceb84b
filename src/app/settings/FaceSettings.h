#pragma once

// InputConfig.XML: the chat input font and the custom faces with their categories. The machine copy in the XML folder
// holds the default faces every user has; the user copy the user's own faces. WebPanels.XML: the user's web panels,
// their texts enciphered with a key made from the login name.

#include "app/services/MainRecords.h"
#include "app/settings/SettingsFolders.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zam::app {

inline const QString kDefaultFaceCategory = QStringLiteral("默认表情");
inline const QString kUngroupedFaceCategory = QStringLiteral("未分组表情");

class InputConfigFile
{
public:
    // The font description text of the chat input.
    QString InputFont;
    // Default faces first (keyed by shortcut), then the custom faces (keyed by MD5).
    std::vector<std::unique_ptr<TFace>> FaceList;
    int DefaultFaceCount = 0;
    QStringList FaceCategories;

    // Rebuilds everything from both copies; fallbackFont stands in for a font that cannot be read. programFolder
    // prefixes the default faces' pictures, myFacesFolder the custom ones'. Raises SettingsFileError when a copy is
    // broken.
    void Load(const SettingsFolders &folders, const QString &programFolder, const QString &myFacesFolder,
              const QString &fallbackFont);
    void SaveCustomFaces(const SettingsFolders &folders) const;
    void SaveInputFont(const SettingsFolders &folders) const;

    // Files a category: "未分组表情" first, others at the end; nothing when known.
    void AddCategory(const QString &category);
    // Adds a custom face after the others, filing its category.
    void AddCustomFace(std::unique_ptr<TFace> face);
};

std::vector<TWebPanel> LoadWebPanels(const SettingsFolders &folders, const QString &ownLoginName);
void SaveWebPanels(const SettingsFolders &folders, const std::vector<TWebPanel> &panels, const QString &ownLoginName);

} // namespace zam::app
