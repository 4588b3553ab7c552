// The running system's side of the MSI package removal.
#include <windows.h>

#include "core/system_error.h"
#include "core/windows_installer.h"
#include "uninstall/msi_removal.h"

namespace tessarin {
namespace {

class RunningSystem : public MsiSystem {
  public:
    uint32_t uninstall(const String& path, int32_t uiLevel) override {
        return runMsiPackage(path, kMsiRemoveCommand, uiLevel, nullptr);
    }

    String errorText(uint32_t code) override { return systemErrorText8(code); }
};

}  // namespace

void RemoveMsiPackages(Vector<String>& lines, bool silent, Reporter& reporter) {
    RunningSystem system;
    removeMsiPackages(lines, silent, system, reporter);
}

}  // namespace tessarin
