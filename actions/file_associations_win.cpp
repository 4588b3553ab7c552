// The running system's side of the file associations: HKEY_CLASSES_ROOT in the product's view,
// the one the uninstaller restores in.
#include "actions/file_associations.h"
#include "core/crash_guard.h"
#include "core/registry.h"
#include "core/shell_notify.h"
#include "services/install_log.h"
#include "services/log_reports.h"
#include "services/path_variables.h"
#include "services/uninstall_data.h"

namespace tessarin {
namespace {

class ClassesRoot : public AssociationSystem {
  public:
    explicit ClassesRoot(uint32_t view) : view_(viewOf(view)) {}

    bool openKey(const String& key, bool create) override {
        RegistryKey k;
        return k.open(kHkeyClassesRoot, key.w_str(), create ? 0 : kRegOpenExisting,
                      kRegAccessWriteValues | view_) != kRegOpenFailed;
    }

    String readText(const String& key, const String& name) override {
        RegistryKey k;
        if (!k.open(kHkeyClassesRoot, key.w_str(), kRegOpenExisting, kRegAccessRead | view_))
            return String();
        return k.readText(name.w_str());
    }

    bool writeText(const String& key, const String& name, const String& text) override {
        RegistryKey k;
        if (!k.open(kHkeyClassesRoot, key.w_str(), kRegOpenExisting, kRegAccessWriteValues | view_))
            return false;
        return k.writeText(name.w_str(), text);
    }

    void expand(String& text) override { expandPathVariables(text); }

  private:
    uint32_t view_;
};

void registerAll(void*) {
    const InstallScript& script = installScript();
    AssociationSettings settings;
    settings.productName = script.ProductName;
    const MessageTable& messages = script.Messages;
    if (messages.CurrentLanguage >= 0 && messages.CurrentLanguage < messages.Languages.count())
        settings.languageName = messages.Languages[messages.CurrentLanguage];
    settings.installDir = script.InstallDir;
    // A 64-bit product's types go where a 64-bit program looks them up, as its uninstaller
    // expects them.
    ClassesRoot system(script.Bitness == 1 ? kRegView64 : 0);
    InstallLogReporter reporter;
    registerFileAssociations(script.FileAssociations, settings, system,
                             uninstallData().associations, reporter);
    notifyAssociationsChanged();
}

}  // namespace

void RegisterAssociations() {
    if (!runGuarded(registerAll, nullptr))
        appendError("Crashed while installing associations.\r\n");
}

}  // namespace tessarin
