#pragma once

#include <QString>

// The update engine's stored texts, referred to by their index everywhere in the engine. The texts are plain here:
// they are no secret, and a plain table is easier to keep right than scrambled literals.
namespace zam::online {

enum StringEntry {
    kUrlScheme = 0,       // put in front of a server host
    kFallbackHostUnused,  // the fallback host is a setting ("FBack") with no built-in value
    kServerPlaceholder,   // in task URLs: the server in use
    kPubPathPlaceholder,  // in task URLs: "PubPath"
    kHomePathPlaceholder, // in task URLs: "HomePath"
    kPackageExtension,    // a download ending in it is a cabinet
    kProgramExtension,    // programs here have no extension
    kIniExtension,
    kEngineBaseName, // the engine's program file and INI
    kRescueName,     // folder, feature section, program and log of the crash rescue
    kMd5Section,     // section of the engine INI that records installed digests
    kMainSection,    // main section of the engine INI and of the feature file
    kDateFormat,
    kTimeFormat,
    kQueryStampFormat, // time stamp of download queries
    kPhaseSuffix,
    kHelperDigestLibrary, // not used here: digests are always made by our own code
    kRescueSecondProgram,
};

QString StringTable(StringEntry entry);

// "yyyy-MM-dd HH:mm:ss": every stored or reported time stamp.
QString StampFormat();

} // namespace zam::online
