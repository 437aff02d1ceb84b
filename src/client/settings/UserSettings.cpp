// The per-user files of the client settings: PersonalConfig.XML, Strangers.XML, and the device choice.
#include "client/settings/ClientSettings.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "base/Paths.h"

#include <QFile>
#include <QFileInfo>

namespace zam::settings {

namespace {

// Used only when the program's own seed is missing too.
const QByteArray kPersonalTemplate = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                     "<PersonalConfig>\r\n"
                                     "\t<AutoLeave Value=\"True\" Interval=\"10\"/>\r\n"
                                     "\t<AutoBusy Value=\"False\"/>\r\n"
                                     "\t<ShareCamera Value=\"True\"/>\r\n"
                                     "\t<ShowRemark Value=\"True\"/>\r\n"
                                     "</PersonalConfig>\r\n";

// An empty root is enough, because SaveStrangerNames builds all the members itself.
const QByteArray kStrangersTemplate = "<?xml version=\"1.0\"?>\r\n<Strangers/>\r\n";

// A Boolean element of the personal file; a missing or unreadable one keeps the current value.
void readBool(const SettingsXmlFile &file, const QString &name, bool &field)
{
    const QDomElement e = file.element(name);
    bool ok = false;
    // A missing element yields an empty attribute text here, which is harmless because the field
    // is set only after both checks below.
    const bool v = parseBool(e.attribute(QStringLiteral("Value")), &ok);
    if (!e.isNull() && ok)
        field = v;
}

} // namespace

// Returns a document that saves to the user's own file, taken from the first source that works:
// that file, the program's seed, or the built-in template. An existing file that cannot be parsed
// is reported before the seed takes its place.
SettingsXmlFile TZamtrelClientSettings::openPersonalConfig() const
{
    const QString path = UserPersonalConfigFile();
    SettingsXmlFile file;
    if (QFileInfo::exists(path)) {
        if (file.load(path))
            return file;
        reportReset(path, file.errorString());
    }
    const QString seed = zam::paths::readablePath(QStringLiteral("XML/PersonalConfig.XML"));
    if (!file.load(seed)) {
        qCWarning(lcClient) << "no PersonalConfig.XML seed, starting from the built-in one:" << file.errorString();
        file.loadFromText(kPersonalTemplate, path);
    }
    // The load above remembered the seed as the file to save to; without this the save would go to
    // the seed instead of the user's folder.
    file.setPath(path);
    // The copy is made at once, as the user's folder should hold its own file from the first use.
    file.save();
    // The result of that save is not checked: the document is complete in memory, and callers can
    // use it even if the copy could not be written.
    return file;
}

// Values that are missing or unreadable keep what the members already hold, except ShowRemark, for
// which a missing element means true.
void TZamtrelClientSettings::LoadPersonalConfig()
{
    SettingsXmlFile file = openPersonalConfig();
    // Held in a local until the interval is known, because the two together decide the member.
    bool autoLeave = m_AutoLeave;
    readBool(file, QStringLiteral("AutoLeave"), autoLeave);
    bool ok = false;
    const int interval = parseInt(file.element(QStringLiteral("AutoLeave")).attribute(QStringLiteral("Interval")), &ok);
    if (ok)
        m_AutoLeaveInterval = interval;
    // An interval of zero or less switches the feature off whatever the file says: Value="True"
    // with Interval="0" gives false here.
    m_AutoLeave = autoLeave && m_AutoLeaveInterval > 0;
    readBool(file, QStringLiteral("AutoBusy"), m_AutoBusy);
    readBool(file, QStringLiteral("ShareCamera"), m_ShareCamera);
    // The default is also written back, so the next load finds the element. A failed write is only
    // logged, since the value in memory already holds.
    if (file.element(QStringLiteral("ShowRemark")).isNull()) {
        m_ShowRemark = true;
        file.setAttribute(file.ensureElement(QStringLiteral("ShowRemark")), QStringLiteral("Value"), boolText(true));
        if (!file.save())
            qCWarning(lcClient) << "cannot save PersonalConfig.XML:" << file.errorString();
    } else {
        readBool(file, QStringLiteral("ShowRemark"), m_ShowRemark);
    }
}

// Opens the file afresh and changes only the attributes named here, so other content in it
// survives. Unlike loading, a failed write is raised as an exception, which the setters pass on to
// their callers.
void TZamtrelClientSettings::SavePersonalConfig()
{
    SettingsXmlFile file = openPersonalConfig();
    QDomElement autoLeave = file.ensureElement(QStringLiteral("AutoLeave"));
    file.setAttribute(autoLeave, QStringLiteral("Value"), boolText(m_AutoLeave));
    file.setAttribute(autoLeave, QStringLiteral("Interval"), QString::number(m_AutoLeaveInterval));
    file.setAttribute(file.ensureElement(QStringLiteral("AutoBusy")), QStringLiteral("Value"), boolText(m_AutoBusy));
    file.setAttribute(file.ensureElement(QStringLiteral("ShareCamera")), QStringLiteral("Value"),
                      boolText(m_ShareCamera));
    file.setAttribute(file.ensureElement(QStringLiteral("ShowRemark")), QStringLiteral("Value"),
                      boolText(m_ShowRemark));
    if (!file.save())
        throw zam::Exception(QStringLiteral("PersonalConfig.XML: %1").arg(file.errorString()));
}

// Generates a setter that returns early on an unchanged value, which spares a rewrite of the whole
// file. The member is assigned first because SavePersonalConfig takes its values from the members.
#define ZAM_PERSONAL_SETTER(Name, Type)                                                                                \
    void TZamtrelClientSettings::Set##Name(Type value)                                                                 \
    {                                                                                                                  \
        if (value == m_##Name)                                                                                         \
            return;                                                                                                    \
        m_##Name = value;                                                                                              \
        SavePersonalConfig();                                                                                          \
    }

// The first line, for example, defines SetAutoLeave(bool), which works on m_AutoLeave. ShareCamera
// is written out by hand below because it also notifies.
ZAM_PERSONAL_SETTER(AutoLeave, bool)
ZAM_PERSONAL_SETTER(AutoLeaveInterval, int)
ZAM_PERSONAL_SETTER(AutoBusy, bool)
ZAM_PERSONAL_SETTER(ShowRemark, bool)
#undef ZAM_PERSONAL_SETTER

void TZamtrelClientSettings::SetShareCamera(bool value)
{
    // An unchanged value neither writes the file nor calls the callback.
    if (value == m_ShareCamera)
        return;
    m_ShareCamera = value;
    SavePersonalConfig();
    // Called last, so the listener already finds the new value in the member and in the file. If
    // saving throws, it is not called.
    if (OnShareCameraChanged)
        OnShareCameraChanged();
}

// Returns the names in file order, without removing duplicates. An empty list can mean no file, an
// unreadable one or no members.
QStringList TZamtrelClientSettings::LoadStrangerNames() const
{
    SettingsXmlFile file;
    QStringList names;
    const QString path = UserStrangersFile();
    if (!file.load(path)) {
        // A missing file is normal for a user without strangers, so only one that exists but does
        // not load is reported.
        if (QFileInfo::exists(path))
            reportReset(path, file.errorString());
        return names;
    }
    for (QDomElement e = file.root().firstChildElement(QStringLiteral("StrangerMember")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("StrangerMember"))) {
        // Members that are blank after trimming are skipped, so the list holds no empty names.
        const QString name = e.text().trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// Replaces the whole list with names, in the given order; an empty list leaves just the root
// element.
void TZamtrelClientSettings::SaveStrangerNames(const QStringList &names)
{
    const QString path = UserStrangersFile();
    SettingsXmlFile file;
    if (QFileInfo::exists(path) && !file.load(path))
        reportReset(path, file.errorString());
    // Covers both a file that is not there and a load that left no root element; either way the
    // template supplies a root to append to.
    if (!QFileInfo::exists(path) || file.root().isNull())
        file.loadFromText(kStrangersTemplate, path);
    // This is a handle to the node in the document, so the removals and additions below change
    // what file.save() writes.
    QDomElement root = file.root();
    // Removes every child, not just StrangerMember elements; attributes of the root itself stay.
    // Taking the first child each time avoids stepping through a list that is shrinking.
    while (root.hasChildNodes())
        root.removeChild(root.firstChild());
    for (const QString &name : names) {
        // The element is created by the same document it is appended to, since a QDom node belongs
        // to the document that made it.
        QDomElement e = file.document().createElement(QStringLiteral("StrangerMember"));
        SettingsXmlFile::setText(e, name);
        root.appendChild(e);
    }
    if (!file.save())
        throw zam::Exception(QStringLiteral("Strangers.XML: %1").arg(file.errorString()));
}

void TZamtrelClientSettings::LoadDeviceSettings()
{
    SettingsXmlFile file;
    // Reset before loading, so a missing or unreadable file leaves index 0 for all three instead
    // of an earlier choice.
    m_VideoDeviceIndex = m_MicDeviceIndex = m_SpeakerDeviceIndex = 0;
    if (!file.load(DeviceSettingsFile())) {
        qCInfo(lcClient) << "no device choice, using the first devices:" << file.errorString();
        return;
    }
    // Negative numbers are raised to 0, so "-1" selects the first device while "2" stays 2.
    const auto index = [&](const char *name) {
        const int v = parseInt(file.element(QString::fromLatin1(name)).attribute(QStringLiteral("DeviceID")));
        return v < 0 ? 0 : v;
    };
    m_VideoDeviceIndex = index("VideoDevice");
    m_MicDeviceIndex = index("MicDevice");
    m_SpeakerDeviceIndex = index("SpeakerDevice");
}

} // namespace zam::settings
