/*
 * Stores the chosen list positions by loading the existing device XML, changing one attribute on
 * each of three elements and saving the whole document to the data folder. SaveDeviceChoice keeps
 * the save as its last fallible step, so a failed load, a missing root or a folder that cannot be
 * made throws before the target is touched.
 */
#include "sovik/DeviceChoiceFile.h"

#include "base/Exception.h"
#include "base/Paths.h"
#include "client/settings/ClientSettings.h"
#include "client/settings/SettingsXml.h"
#include "sovik/SovikLogging.h"

#include <QDir>
#include <QFileInfo>

namespace zam::sovik {

namespace {

const QString kFileName = QStringLiteral("Soviks.XML");

} // namespace

QString DeviceChoiceSource()
{
    return settings::TZamtrelClientSettings::DeviceSettingsFile();
}

QString DeviceChoiceTarget()
{
    return paths::dataPath(QStringLiteral("XML/") + kFileName);
}

void SaveDeviceChoice(const DeviceChoice &choice)
{
    settings::SettingsXmlFile file;
    const QString source = DeviceChoiceSource();
    if (!file.load(source))
        throw Exception(QStringLiteral("%1: %2").arg(kFileName, file.errorString()));
    if (file.root().isNull())
        throw Exception(QStringLiteral("%1: no root element").arg(kFileName));
    // A position of -1 is written like any other number, so an empty list replaces an earlier
    // choice.
    const std::pair<const char *, int> values[] = {
        {"VideoDevice", choice.video}, {"MicDevice", choice.microphone}, {"SpeakerDevice", choice.speaker}};
    for (const auto &[name, value] : values)
        file.setAttribute(file.ensureElement(QString::fromLatin1(name)), QStringLiteral("DeviceID"),
                          QString::number(value));
    const QString target = DeviceChoiceTarget();
    // mkpath also succeeds when the folder already exists, so repeated saves pass this check.
    if (target.isEmpty() || !QDir().mkpath(QFileInfo(target).absolutePath()))
        throw Exception(QStringLiteral("%1: the data folder cannot be created").arg(kFileName));
    if (!file.save(target))
        throw Exception(QStringLiteral("%1: %2").arg(kFileName, file.errorString()));
    qCInfo(lcSovik) << "device choice saved to" << target << choice.video << choice.microphone << choice.speaker;
}

} // namespace zam::sovik
