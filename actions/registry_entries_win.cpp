// The running system's side of the registry entries and the merge file.
#include <windows.h>

#include "actions/registry_entries.h"
#include "core/file.h"
#include "core/file_system.h"
#include "core/format.h"
#include "core/os_info.h"
#include "core/path.h"
#include "core/process.h"
#include "core/special_folders.h"
#include "core/system_error.h"
#include "core/wow64.h"
#include "package/install_script.h"
#include "services/log_reports.h"
#include "services/uninstall_data.h"

namespace tessarin {
namespace {

class RunningEntrySystem : public RegistryEntrySystem {
  public:
    bool createKey(RegistryRoot root, const String& subKey, uint32_t view) override {
        RegistryKey key;
        return succeeded(key.open(root, subKey.w_str(), 0, kRegAccessWriteValues | viewOf(view)) !=
                         kRegOpenFailed);
    }

    bool writeValue(RegistryRoot root, const String& subKey, const String& name, uint32_t type,
                    const String& data, bool keepExisting, uint32_t view) override {
        RegistryKey key;
        if (!succeeded(key.open(root, subKey.w_str(), kRegOpenExisting,
                                kRegAccessWriteValues | viewOf(view)) != kRegOpenFailed))
            return false;
        return succeeded(key.writeValue(name.w_str(), type, data.c_str(),
                                        static_cast<uint32_t>(data.length()),
                                        keepExisting ? kRegKeepExisting : 0));
    }

    ValueDeletion deleteExistingValue(RegistryRoot root, const String& subKey, const String& name,
                                      uint32_t view) override {
        RegistryKey key;
        if (!succeeded(key.open(root, subKey.w_str(), kRegOpenExisting,
                                kRegAccessWriteValues | viewOf(view)) != kRegOpenFailed))
            return ValueDeletion::NoKey;
        switch (key.deleteValue(name.w_str())) {
            case kRegDeleted:
                return ValueDeletion::Deleted;
            case kRegNotFound:
                return ValueDeletion::Missing;
            default:
                error_ = GetLastError();
                return ValueDeletion::Failed;
        }
    }

    // The profiles whose hive is loaded: HKEY_USERS holds no key for the others.
    Vector<String> userHives() override {
        Array<String> profiles = listUserProfiles();
        Vector<String> hives;
        for (int32_t i = 0; i < profiles.count(); ++i) {
            RegistryKey key;
            if (key.exists(kHkeyUsers, profiles[i].w_str(), kRegTestReadOnly, 0))
                hives.append(profiles[i]);
        }
        return hives;
    }

    uint32_t lastError() override { return error_; }
    String errorText(uint32_t error) override { return systemErrorText8(error); }

  private:
    bool succeeded(bool ok) {
        error_ = ok ? 0 : GetLastError();
        return ok;
    }

    uint32_t error_ = 0;
};

class RunningMergeSystem : public RegistryMergeSystem {
  public:
    void setBitness(int bitness) { bitness_ = bitness; }

    bool createMergeFile(const String& text, String& path) override {
        String folder = createPrivateFolder();
        if (folder.empty()) return fail();
        path = joinPath(folder, String(u"merge.reg"));
        if (writeFile(path, text.c_str(), text.length()) != kFileOk) {
            fail();
            removeFolder(folder);
            return false;
        }
        error_ = 0;
        return true;
    }

    bool importMergeFile(const String& path) override {
        bool is64BitProcess = sizeof(void*) == 8;
        bool editor32 =
            mergeEditorFor(bitness_, is64BitWindows(), is64BitProcess) == MergeEditor::System32Bit;
        String folder = editor32 ? systemFolder32() : windowsFolder();
        String command =
            systemProgramCommand(folder, u"regedit.exe", formatWide(u"/s \"%s\"", path.w_str()));
        // A 32-bit process that names the Windows folder's regedit.exe is given the 32-bit one
        // of SysWOW64 by the file-system redirection: the 64-bit editor is started with the
        // redirection off.
        void* redirection = nullptr;
        bool redirectionOff = !editor32 && !is64BitProcess && is64BitWindows() &&
                              disableFileSystemRedirection(redirection);
        int32_t started = launchWithin(command, kLaunchPumpMessages, kMergeWaitMilliseconds);
        DWORD launchError = GetLastError();
        if (redirectionOff) revertFileSystemRedirection(redirection);
        if (started == kLaunchNotStarted) {
            SetLastError(launchError);
            return fail();
        }
        error_ = 0;
        return true;
    }

    void discardMergeFile(const String& path) override {
        String folder = path;
        int32_t slash = folder.wideLength();
        while (slash > 0 && folder.getWide(slash - 1) != u'\\') --slash;
        folder.setWideLength(slash > 0 ? slash - 1 : 0);
        if (!deleteFile(path)) {
            // Still open in a registry editor that outlived the wait: gone at the restart.
            deleteFile(path, kDeleteAtReboot);
            deleteFile(folder, kDeleteAtReboot);
            return;
        }
        if (!removeFolder(folder)) deleteFile(folder, kDeleteAtReboot);
    }

    uint32_t lastError() override { return error_; }
    String errorText(uint32_t error) override { return systemErrorText8(error); }

  private:
    bool fail() {
        error_ = GetLastError();
        return false;
    }

    int bitness_ = 0;
    uint32_t error_ = 0;
};

}  // namespace

RegistryEntrySystem& runningRegistryEntrySystem() {
    static RunningEntrySystem system;
    return system;
}

RegistryMergeSystem& runningRegistryMergeSystem(int bitness) {
    static RunningMergeSystem system;
    system.setBitness(bitness);
    return system;
}

void ApplyRegistryEntries() {
    const InstallScript& script = installScript();
    InstallLogReporter reporter;
    uint32_t view = registryEntryView(script.Bitness);
    // The uninstaller gets the whole table, whatever of it fails here.
    uninstallData().registryTable = registryTableForUninstall(script.RegistryTable);
    RegistryEntrySystem& system = runningRegistryEntrySystem();
    createProductKey(script.ProductRegistry, view, system, reporter);
    applyRegistryTable(script.RegistryTable, view, systemPathVariableValues(), system, reporter);
}

void ImportRegistryMergeFile() {
    const InstallScript& script = installScript();
    InstallLogReporter reporter;
    mergeRegistryFile(script.RegistryMergeText, runningRegistryMergeSystem(script.Bitness),
                      reporter);
}

}  // namespace tessarin
