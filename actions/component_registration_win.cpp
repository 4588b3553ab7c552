// The running system's side of the component registration.
#include <windows.h>
// After windows.h, which they need.
#include <oleauto.h>

#include "actions/component_registration.h"
#include "actions/file_installation.h"
#include "actions/rollback.h"
#include "core/crash_guard.h"
#include "core/format.h"
#include "core/process.h"
#include "core/registry.h"
#include "core/special_folders.h"
#include "core/system_error.h"
#include "core/system_function_win.h"
#include "core/windows_installer.h"
#include "package/install_script.h"
#include "package/payload.h"
#include "services/log_reports.h"
#include "services/progress.h"
#include "services/setup_state.h"
#include "services/uninstall_data.h"
#include "ui/wizard.h"

namespace tessarin {
namespace {

const wchar_t* win(const String& s) {
    return reinterpret_cast<const wchar_t*>(s.w_str());
}

using CopyOemInf = BOOL(WINAPI*)(const wchar_t* source, const wchar_t* mediaLocation,
                                 DWORD mediaType, DWORD copyStyle, wchar_t* destination,
                                 DWORD destinationSize, DWORD* requiredSize, wchar_t** component);
using RegisterServer = HRESULT(WINAPI*)();

constexpr DWORD kPathMedia = 1;          // SPOST_PATH
constexpr DWORD kCopyNoOverwrite = 0x8;  // SP_COPY_NOOVERWRITE
constexpr int kMessageRegistering = 77;

struct ServerCall {
    const String* path;
    ComEntryResult entry = ComEntryResult::NotLoaded;
    HRESULT result = S_OK;
};

struct TypeLibraryCall {
    const String* path;
    HRESULT result = S_OK;
};

struct DriverCall {
    CopyOemInf copy;
    const String* path;
    wchar_t destination[MAX_PATH] = {};
    bool copied = false;
    DWORD error = 0;
};

class RunningSystem : public ComponentSystem {
  public:
    void showStatus(const String& text) override { showStatusText(text); }

    String errorText(uint32_t code) override { return systemErrorText(code); }

    uint32_t installMsi(const String& path, int32_t uiLevel) override {
        return runMsiPackage(path, kMsiInstallCommand, uiLevel, progressOwnerWindow());
    }

    void requestRestart() override { fileInstallationState().rebootRequired = true; }

    int writeMachineKey(const String& subKey, const String& text, uint32_t& error) override {
        RegistryKey key;
        int opened =
            key.open(kHkeyLocalMachine, subKey.w_str(), 0, kRegAccessWriteValues | kRegView64);
        if (opened == kRegOpenFailed) {
            error = GetLastError();
            return opened;
        }
        if (!key.writeText(u"", text)) error = GetLastError();
        return opened;
    }

    int32_t runRegsvr32(const String& path) override {
        String folder = systemFolder();
        String command =
            systemProgramCommand(folder, u"regsvr32.exe", formatWide(u"/s \"%s\"", path.w_str()));
        return launch(command, kLaunchWait | kLaunchHidden, folder);
    }

    GuardedResult registerInProcess(const String& path, ComEntryResult& entry,
                                    int32_t& result) override {
        ServerCall call{&path};
        bool finished = runGuarded(
            [](void* context) {
                auto* c = static_cast<ServerCall*>(context);
                HMODULE library = loadLibraryBesideItsDependencies(win(*c->path));
                if (library == nullptr) return;
                auto registerServer = reinterpret_cast<RegisterServer>(
                    reinterpret_cast<void (*)()>(GetProcAddress(library, "DllRegisterServer")));
                if (registerServer != nullptr) {
                    c->entry = ComEntryResult::Called;
                    c->result = registerServer();
                } else {
                    c->entry = ComEntryResult::NoEntry;
                }
                FreeLibrary(library);
            },
            &call);
        entry = call.entry;
        result = static_cast<int32_t>(call.result);
        return finished ? GuardedResult::Done : GuardedResult::Crashed;
    }

    GuardedResult registerTypeLibrary(const String& path, uint32_t& error) override {
        TypeLibraryCall call{&path};
        bool finished = runGuarded(
            [](void* context) {
                auto* c = static_cast<TypeLibraryCall*>(context);
                ITypeLib* library = nullptr;
                c->result = LoadTypeLib(win(*c->path), &library);
                if (FAILED(c->result) || library == nullptr) return;
                // The path is the one the library is registered under.
                String path = *c->path;
                c->result =
                    RegisterTypeLib(library, reinterpret_cast<wchar_t*>(path.wideData()), nullptr);
                library->Release();
            },
            &call);
        if (!finished) return GuardedResult::Crashed;
        error = static_cast<uint32_t>(call.result);
        return FAILED(call.result) ? GuardedResult::Failed : GuardedResult::Done;
    }

    void reactivateProgress() override { ActivateProgressWindow(); }

    DriverApi openDriverApi() override {
        setupApi_ = loadSystemLibrary(L"setupapi.dll");
        if (setupApi_ == nullptr) return DriverApi::NoLibrary;
        copy_ = reinterpret_cast<CopyOemInf>(
            reinterpret_cast<void (*)()>(GetProcAddress(setupApi_, "SetupCopyOEMInfW")));
        if (copy_ == nullptr) {
            closeDriverApi();
            return DriverApi::NoFunction;
        }
        return DriverApi::Ready;
    }

    GuardedResult copyDriver(const String& path, String& destination, uint32_t& error) override {
        DriverCall call{copy_, &path};
        bool finished = runGuarded(
            [](void* context) {
                auto* c = static_cast<DriverCall*>(context);
                c->copied = c->copy(win(*c->path), nullptr, kPathMedia, kCopyNoOverwrite,
                                    c->destination, MAX_PATH, nullptr, nullptr) != FALSE;
                if (!c->copied) c->error = GetLastError();
            },
            &call);
        if (!finished) return GuardedResult::Crashed;
        call.destination[MAX_PATH - 1] = L'\0';
        destination = String(reinterpret_cast<const char16_t*>(call.destination));
        error = call.error;
        return call.copied ? GuardedResult::Done : GuardedResult::Failed;
    }

    void closeDriverApi() override {
        if (setupApi_ != nullptr) FreeLibrary(setupApi_);
        setupApi_ = nullptr;
        copy_ = nullptr;
    }

  private:
    HMODULE setupApi_ = nullptr;
    CopyOemInf copy_ = nullptr;
};

// Lines added go to the record and, until the installation stands, to the journal of what a
// stop takes back.
void keepAdded(const Vector<String>& added, Vector<String>& record, Vector<String>& journal) {
    for (int32_t i = 0; i < added.count(); ++i) {
        record.append(added[i]);
        journal.append(added[i]);
    }
}

}  // namespace

ComponentSystem& runningComponentSystem() {
    static RunningSystem system;
    return system;
}

void InstallMsiPackage(const FileRecord& record, const String& target) {
    ComponentSystem& system = runningComponentSystem();
    InstallLogReporter reporter;
    Vector<String> added;
    installMsiPackage(record, target, setupState().SilentMode, Message(kMessageRegistering), system,
                      added, reporter);
    keepAdded(added, uninstallData().msi, installRollback().msiPackages);
}

void RegisterControlPanelApplet(const FileRecord& record, const String& target) {
    ComponentSystem& system = runningComponentSystem();
    InstallLogReporter reporter;
    int code = registerControlPanelApplet(record, target, Message(kMessageRegistering), system,
                                          uninstallData(), reporter);
    if (code != 0) raiseCorruption(code);
}

void RegisterComponents() {
    ComponentSystem& system = runningComponentSystem();
    InstallLogReporter reporter;
    const FileInstallationState& state = fileInstallationState();
    registerComServers(state.comServers, state.typeLibraries, Message(kMessageRegistering), system,
                       reporter);
}

void InstallDriverPackages() {
    ComponentSystem& system = runningComponentSystem();
    InstallLogReporter reporter;
    Vector<String> added;
    installDrivers(fileInstallationState().drivers, Message(kMessageRegistering), system, added,
                   reporter);
    keepAdded(added, uninstallData().inf, installRollback().driverPackages);
}

}  // namespace tessarin
