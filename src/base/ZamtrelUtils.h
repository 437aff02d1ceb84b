#pragma once

// The shared utility routines of the client core in one include.
#include "base/Digests.h"
#include "base/FileUtils.h"
#include "base/HexCipher.h"
#include "base/MachineIdentity.h"
#include "base/SystemInfo.h"
#include "base/TextUtils.h"
