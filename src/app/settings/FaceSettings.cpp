#include "app/settings/FaceSettings.h"

#include "app/settings/SettingsLogging.h"
#include "app/settings/UserSettingsFile.h"
#include "app/settings/WindowSettings.h"
#include "base/Digests.h"
#include "base/HexCipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zam::app {

namespace {

// A new user's copy: the machine copy with its faces removed.
UserSettingsFile openUserInput(const SettingsFolders &folders)
{
    const QString path = folders.User(files::InputConfig);
    if (QFileInfo::exists(path))
        return UserSettingsFile(path);
    UserSettingsFile file(path, folders.Seed(files::InputConfig));
    QDomElement faces = file.Element(QStringLiteral("Faces"));
    while (!faces.firstChild().isNull())
        faces.removeChild(faces.firstChild());
    file.Save();
    return file;
}

void ensureCategoryElement(UserSettingsFile &file)
{
    if (!file.Has(QStringLiteral("FaceCategory"))) {
        file.Xml().ensureElement(QStringLiteral("FaceCategory"));
        file.Save();
    }
}

QString fileNameOnly(const QString &path)
{
    return QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
}

const QString kNewWebPanels = QStringLiteral("<?xml version=\"1.0\"?><WebPanels></WebPanels>");

} // namespace

void InputConfigFile::Load(const SettingsFolders &folders, const QString &programFolder, const QString &myFacesFolder,
                           const QString &fallbackFont)
{
    InputFont = fallbackFont;
    FaceList.clear();
    FaceCategories.clear();
    DefaultFaceCount = 0;

    UserSettingsFile machine(folders.Seed(files::InputConfig));
    const QDomElement machineFont = machine.Root().firstChildElement(QStringLiteral("Font"));
    InputFont = machineFont.isNull() || machineFont.text().isEmpty() ? fallbackFont : machineFont.text();
    const QDomElement defaults = machine.Element(QStringLiteral("Faces"));
    for (QDomElement e = defaults.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        FaceList.push_back(std::make_unique<TFace>(
            QDir(programFolder).filePath(QString(e.text()).replace(QLatin1Char('\\'), QLatin1Char('/'))),
            e.attribute(QStringLiteral("ShortCut")), e.attribute(QStringLiteral("Name")), QString(),
            kDefaultFaceCategory));
        ++DefaultFaceCount;
    }

    UserSettingsFile user = openUserInput(folders);
    const QDomElement userFont = user.Root().firstChildElement(QStringLiteral("Font"));
    InputFont = userFont.isNull() || userFont.text().isEmpty() ? fallbackFont : userFont.text();
    ensureCategoryElement(user);
    FaceCategories = user.Element(QStringLiteral("FaceCategory")).text().split(QLatin1Char(','));
    FaceCategories.removeOne(QString());
    const QDomElement faces = user.Element(QStringLiteral("Faces"));
    for (QDomElement e = faces.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString category = e.hasAttribute(QStringLiteral("Category")) ? e.attribute(QStringLiteral("Category"))
                                                                            : kUngroupedFaceCategory;
        AddCategory(category);
        // The picture file name is a name inside the user's face folder, never a path of its own.
        FaceList.push_back(std::make_unique<TFace>(
            QDir(myFacesFolder).filePath(fileNameOnly(e.text())), e.attribute(QStringLiteral("ShortCut")),
            e.attribute(QStringLiteral("Name")), e.attribute(QStringLiteral("MD5Code")), category));
    }
}

void InputConfigFile::AddCategory(const QString &category)
{
    if (FaceCategories.contains(category))
        return;
    if (category.compare(kUngroupedFaceCategory, Qt::CaseInsensitive) == 0)
        FaceCategories.insert(0, category);
    else
        FaceCategories.append(category);
}

void InputConfigFile::AddCustomFace(std::unique_ptr<TFace> face)
{
    AddCategory(face->Category);
    FaceList.push_back(std::move(face));
}

void InputConfigFile::SaveCustomFaces(const SettingsFolders &folders) const
{
    UserSettingsFile user = openUserInput(folders);
    ensureCategoryElement(user);
    QDomElement faces = user.Element(QStringLiteral("Faces"));
    while (!faces.firstChild().isNull())
        faces.removeChild(faces.firstChild());
    QDomDocument &doc = user.Xml().document();
    for (const QString &category : FaceCategories) {
        for (size_t i = size_t(DefaultFaceCount); i < FaceList.size(); ++i) {
            const TFace &face = *FaceList[i];
            if (face.Category.compare(category, Qt::CaseInsensitive) != 0)
                continue;
            QDomElement e = doc.createElement(QStringLiteral("Face"));
            faces.appendChild(e);
            user.Xml().setAttribute(e, QStringLiteral("ShortCut"), face.ShortCut);
            user.Xml().setAttribute(e, QStringLiteral("Name"), face.Name);
            user.Xml().setAttribute(e, QStringLiteral("MD5Code"), face.MD5Code);
            user.Xml().setAttribute(e, QStringLiteral("Category"), face.Category);
            settings::SettingsXmlFile::setText(e, fileNameOnly(face.FileName));
        }
    }
    settings::SettingsXmlFile::setText(user.Element(QStringLiteral("FaceCategory")),
                                       FaceCategories.join(QLatin1Char(',')));
    user.Save();
}

void InputConfigFile::SaveInputFont(const SettingsFolders &folders) const
{
    UserSettingsFile user = openUserInput(folders);
    settings::SettingsXmlFile::setText(user.Xml().ensureElement(QStringLiteral("Font")), InputFont);
    user.Save();
}

std::vector<TWebPanel> LoadWebPanels(const SettingsFolders &folders, const QString &ownLoginName)
{
    std::vector<TWebPanel> panels;
    try {
        const QString path = folders.User(files::WebPanels);
        const bool existed = QFileInfo::exists(path);
        UserSettingsFile file = UserSettingsFile::OpenOrCreate(path, kNewWebPanels.toUtf8());
        if (!existed)
            file.Save();
        const QString key = StringToMD5Hex(ownLoginName);
        const auto text = [&](const QDomElement &e, const char *name) {
            if (!e.hasAttribute(QLatin1String(name)))
                throw SettingsFileError(QStringLiteral("web panel without %1").arg(QLatin1String(name)));
            return e.attribute(QLatin1String(name));
        };
        const auto secret = [&](const QDomElement &e, const char *name) { return DecryptStrHex(text(e, name), key); };
        const auto flag = [&](const QDomElement &e, const char *name) {
            bool ok = false;
            const bool v = ParseSettingsBool(e.attribute(QLatin1String(name)), &ok);
            return ok && v;
        };
        for (QDomElement e = file.Root().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            TWebPanel p;
            p.MustShow = flag(e, "MustShow");
            p.Show = flag(e, "Show");
            p.ID = e.attribute(QStringLiteral("ID"));
            p.Name = secret(e, "Name");
            p.URL = secret(e, "URL");
            p.Image = secret(e, "Image");
            p.NavigateType = uint8_t(text(e, "NavigateType").toInt());
            p.PostFields = secret(e, "PostFields");
            p.UserIMLoginName = flag(e, "UserIMLoginName");
            p.UserIMPassword = flag(e, "UserIMPassword");
            p.CustomLoginName = secret(e, "CustomLoginName");
            p.CustomPassword = secret(e, "CustomPassword");
            panels.push_back(std::move(p));
        }
    } catch (const std::exception &e) {
        // The panels read so far stay; the next save replaces the file.
        qCWarning(lcSettings) << "web panels read in part:" << e.what();
    }
    return panels;
}

void SaveWebPanels(const SettingsFolders &folders, const std::vector<TWebPanel> &panels, const QString &ownLoginName)
{
    try {
        UserSettingsFile file = UserSettingsFile::OpenOrCreate(folders.User(files::WebPanels), kNewWebPanels.toUtf8());
        QDomElement root = file.Root();
        while (!root.firstChild().isNull())
            root.removeChild(root.firstChild());
        const QString key = StringToMD5Hex(ownLoginName);
        settings::SettingsXmlFile &xml = file.Xml();
        for (const TWebPanel &p : panels) {
            QDomElement e = xml.document().createElement(QStringLiteral("WebPanel"));
            root.appendChild(e);
            const auto put = [&](const char *name, const QString &value) {
                xml.setAttribute(e, QLatin1String(name), value);
            };
            put("MustShow", settings::boolText(p.MustShow));
            put("Show", settings::boolText(p.Show));
            put("ID", p.ID);
            put("Name", EncryptStrHex(p.Name, key));
            put("URL", EncryptStrHex(p.URL, key));
            put("Image", EncryptStrHex(p.Image, key));
            put("NavigateType", QString::number(p.NavigateType));
            put("PostFields", EncryptStrHex(p.PostFields, key));
            put("UserIMLoginName", settings::boolText(p.UserIMLoginName));
            put("UserIMPassword", settings::boolText(p.UserIMPassword));
            put("CustomLoginName", EncryptStrHex(p.CustomLoginName, key));
            put("CustomPassword", EncryptStrHex(p.CustomPassword, key));
        }
        file.Save();
    } catch (const std::exception &e) {
        qCWarning(lcSettings) << "web panels not saved:" << e.what();
    }
}

} // namespace zam::app
