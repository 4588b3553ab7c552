// Running an MSI package through the system's Windows Installer (msi.dll, taken from the system
// folder at run time): installing it, or removing it again, at a user-interface level.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tessarin {

// The user-interface level that shows nothing (INSTALLUILEVEL_NONE).
inline constexpr int32_t kMsiUiLevelNone = 2;
// The result when msi.dll or its install function is missing (ERROR_CALL_NOT_IMPLEMENTED).
inline constexpr uint32_t kMsiLibraryMissing = 120;
// The result when the call raised a processor exception (E_UNEXPECTED).
inline constexpr uint32_t kMsiCrashed = 0x8000FFFF;
// Success that takes effect only after a restart (ERROR_SUCCESS_REBOOT_REQUIRED), and success
// with the restart already started (ERROR_SUCCESS_REBOOT_INITIATED).
inline constexpr uint32_t kMsiRestartRequired = 3010;
inline constexpr uint32_t kMsiRestartInitiated = 1641;

// MsiSetInternalUI(level, owner) where the system has it, then MsiInstallProductW(package,
// properties), under the crash guard: the installer's result, kMsiLibraryMissing or
// kMsiCrashed. package is UTF-16; owner a window handle or null. Windows only.
uint32_t runMsiPackage(const String& package, const char16_t* properties, int32_t uiLevel,
                       void* owner);

}  // namespace tessarin
