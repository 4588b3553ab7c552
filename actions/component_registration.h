// Component registration: telling the system about installed files that it must know of. MSI
// packages are run and control-panel applets registered by the file loop, right after their file
// is written; COM servers, type libraries and driver packages are registered together after the
// shared-file counting. What each registration records (the "[MSI]" and "[INF]" lines, the
// applet's keys) is exactly what the uninstaller reads back to undo it.
//
// Every call into foreign code (an MSI package, a COM server's entry point, the type-library
// loader, the setup API) runs under the crash guard: a crash is logged and the next item goes
// on. The decisions and the log texts are portable (component_registration.cpp); the system's
// side is component_registration_win.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"
#include "core/windows_installer.h"
#include "package/payload_reader.h"
#include "services/reporter.h"
#include "services/uninstall_data.h"

namespace tessarin {

inline constexpr const char16_t* kMsiInstallCommand = u"REBOOT=R";
// File option of an MSI record: the uninstaller removes the package again.
inline constexpr int32_t kFileOptionRememberPackage = 0x80;

// Corruption codes of an applet record without a name or without a class identifier.
inline constexpr int kCodeAppletWithoutName = 78;
inline constexpr int kCodeAppletWithoutClass = 79;

// The setup API's code for a package without a signature where the system demands one.
inline constexpr uint32_t kDriverUnsignedCode = 0xE000022F;
inline constexpr const char16_t* kDriverUnsignedText =
    u"The INF does not contain digital signature information.";
inline constexpr uint32_t kDriverAlreadyInStore = 80;  // ERROR_FILE_EXISTS

// Message 77 with "<file>" replaced by what is being registered.
String componentStatusText(const String& message77, const String& item);

// Whether text is a class identifier in registry form: "{" 8-4-4-4-12 hexadecimal digits "}".
bool isClassIdentifier(const String& text);  // UTF-16

// The "[MSI]" line of a package kept for the uninstaller: the path in double quotes, a comma
// and the level in decimal (8-bit, the path in the narrow path form).
String msiRemovalLine(const String& path, int32_t uiLevel);

enum class ComEntryResult {
    NotLoaded,  // the library did not load
    NoEntry,    // it has no DllRegisterServer
    Called,     // DllRegisterServer ran; result holds what it returned
};

enum class GuardedResult { Done, Failed, Crashed };

enum class DriverApi { Ready, NoLibrary, NoFunction };

// What the registrations ask of the system. Paths are UTF-16.
class ComponentSystem {
  public:
    virtual ~ComponentSystem() = default;
    virtual void showStatus(const String& text) = 0;
    // The system's text for an error code (UTF-16), empty when it has none.
    virtual String errorText(uint32_t code) = 0;

    // Runs the package at the level with kMsiInstallCommand; the MSI library's result,
    // kMsiLibraryMissing or kMsiCrashed.
    virtual uint32_t installMsi(const String& path, int32_t uiLevel) = 0;
    // The restart that completes an MSI package is wanted at the end of the installation.
    virtual void requestRestart() = 0;

    // Opens or creates HKLM\subKey in the 64-bit view and sets its default value to text:
    // kRegOpenFailed, kRegOpenedExisting or kRegCreated (registry.h). A value that cannot be
    // written leaves error non-zero; a key that cannot be opened sets it too.
    virtual int writeMachineKey(const String& subKey, const String& text, uint32_t& error) = 0;

    // regsvr32 of the system folder, silent and hidden, waited for: its exit code.
    virtual int32_t runRegsvr32(const String& path) = 0;
    // Loads the library (its own folder searched for what it needs) and calls its
    // DllRegisterServer, under the crash guard. result: what the entry point returned.
    virtual GuardedResult registerInProcess(const String& path, ComEntryResult& entry,
                                            int32_t& result) = 0;
    // LoadTypeLib and RegisterTypeLib, under the crash guard; error: the failing HRESULT.
    virtual GuardedResult registerTypeLibrary(const String& path, uint32_t& error) = 0;
    // Pumps pending window messages and makes the progress dialog the active window again.
    virtual void reactivateProgress() = 0;

    virtual DriverApi openDriverApi() = 0;
    // SetupCopyOEMInfW with SP_COPY_NOOVERWRITE, under the crash guard. Done: destination is the
    // driver store's INF path (may be empty). Failed: error is the setup API's code, and
    // destination the store's INF when the package was there already (kDriverAlreadyInStore).
    virtual GuardedResult copyDriver(const String& path, String& destination, uint32_t& error) = 0;
    virtual void closeDriverApi() = 0;
};

// Runs one MSI package (kind 11) at the record's level (kMsiUiLevelNone when silent), logs the
// result and keeps a "[MSI]" line in msiLines when the record asks for it. A failure goes to the
// error list too; a result that needs a restart is success that asks for the restart.
void installMsiPackage(const FileRecord& record, const String& path, bool silent,
                       const String& message77, ComponentSystem& system, Vector<String>& msiLines,
                       Reporter& reporter);

// Registers one control-panel applet (kind 12) whose file is path. Both keys are recorded for
// removal in data only when this installation created them. Returns 0, or the corruption code
// of a record without name or class identifier (nothing is done then).
int registerControlPanelApplet(const FileRecord& record, const String& path,
                               const String& message77, ComponentSystem& system,
                               UninstallData& data, Reporter& reporter);

// Registers the COM servers, then the type libraries, in list order; then the progress dialog
// is active again. Nothing happens when both lists are empty.
void registerComServers(const std::vector<String>& servers,
                        const std::vector<String>& typeLibraries, const String& message77,
                        ComponentSystem& system, Reporter& reporter);

// Puts every driver package into the system's driver store and keeps the store's INF path of
// each package this installation added in infLines (8-bit, narrow path form).
void installDrivers(const std::vector<String>& drivers, const String& message77,
                    ComponentSystem& system, Vector<String>& infLines, Reporter& reporter);

// ---- The running installation (Windows) --------------------------------------------------

// The running system's answers.
ComponentSystem& runningComponentSystem();

// The file loop's calls for one written record (UTF-16 target). The applet's call raises the
// corruption of a record without name or class.
void InstallMsiPackage(const FileRecord& record, const String& target);
void RegisterControlPanelApplet(const FileRecord& record, const String& target);
// The install steps after the shared-file counting.
void RegisterComponents();
void InstallDriverPackages();

}  // namespace tessarin
