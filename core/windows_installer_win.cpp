#include <windows.h>

#include "core/crash_guard.h"
#include "core/system_function_win.h"
#include "core/windows_installer.h"

namespace tessarin {
namespace {

using SetInternalUi = int(WINAPI*)(int level, HWND* window);
using InstallProduct = UINT(WINAPI*)(const wchar_t* package, const wchar_t* properties);

struct MsiCall {
    const String* package;
    const char16_t* properties;
    int level;
    HWND owner;
    InstallProduct install;
    SetInternalUi setUi;
    uint32_t result = kMsiCrashed;
};

}  // namespace

uint32_t runMsiPackage(const String& package, const char16_t* properties, int32_t uiLevel,
                       void* owner) {
    static const InstallProduct install =
        systemFunction<InstallProduct>(L"msi.dll", "MsiInstallProductW");
    static const SetInternalUi setUi =
        systemFunction<SetInternalUi>(L"msi.dll", "MsiSetInternalUI");
    if (install == nullptr) return kMsiLibraryMissing;
    MsiCall call{&package, properties, uiLevel, static_cast<HWND>(owner), install, setUi};
    // A crash inside the library leaves the result at kMsiCrashed.
    runGuarded(
        [](void* context) {
            auto* c = static_cast<MsiCall*>(context);
            if (c->setUi != nullptr) c->setUi(c->level, c->owner != nullptr ? &c->owner : nullptr);
            c->result = c->install(reinterpret_cast<const wchar_t*>(c->package->w_str()),
                                   reinterpret_cast<const wchar_t*>(c->properties));
        },
        &call);
    return call.result;
}

}  // namespace tessarin
