#pragma once

// The tool library of the side programs: the update engine `Online`, the uninstaller `Drevik` and the configuration
// wizard `Tolmar` are built on it. Read this first when you add a tool program.
//
// - Everything runs on the program's one thread. Long steps keep the program responsive by pausing through a
//   ToolClock (ToolClock.h): the real clock serves Qt events while it waits, the driven clock of the tests moves its
//   own time and serves events in a fraction of the real time. Code that waits takes a ToolClock&, never sleeps.
// - Failures come back as results (false, an empty text, the caller's default, "404"), never as exceptions; a long
//   operation passes over a step that fails and goes on.
// - Paths are written the Windows way in configuration files ("Bin\Tool.exe", folders end in "\"). ToolPaths.h turns
//   them into real paths; every path that comes from outside (a feature file, a cabinet member) goes through
//   ResolveInstallPath, which refuses anything that would leave the installation.
// - Files are replaced through a temporary file in the target's folder and a rename, keeping the old file's mode.
//
// Headers:
//   ToolClock.h        pauses and time (WaitUntil)
//   ToolPaths.h        files, folders, paths, lists of files, starting programs
//   ProfileIni.h       INI values with the tool programs' reading rules (over zam::IniFile)
//   ToolRegistry.h     registry values (over zam::registry), machine id, GUID text
//   ToolXml.h          XML element and attribute values
//   ToolSystem.h       privileges, components, version texts, the string unscrambler, MD5 texts, OS caption code
//   Processes.h        processes through /proc and pidfd (ProcessControl)
//   Services.h         services through systemd over D-Bus (ServiceControl), and a fake for tests
//   ProgramStop.h      stopping a program's service and processes, sweeping a folder, wiping a file
//   HttpRequest.h      one synchronous HTTP request ("404" on any failure)
//   ToolReport.h       masking and encoding of report bodies
//   FileDownloader.h   one URL into one file: range probe, transfer, watchdog, error codes
//   CabinetExtractor.h cabinet extraction through libmspack, members kept inside the output folder

#include "toolkit/CabinetExtractor.h"
#include "toolkit/FileDownloader.h"
#include "toolkit/HttpRequest.h"
#include "toolkit/Processes.h"
#include "toolkit/ProfileIni.h"
#include "toolkit/ProgramStop.h"
#include "toolkit/Services.h"
#include "toolkit/ToolClock.h"
#include "toolkit/ToolPaths.h"
#include "toolkit/ToolRegistry.h"
#include "toolkit/ToolReport.h"
#include "toolkit/ToolSystem.h"
#include "toolkit/ToolXml.h"
