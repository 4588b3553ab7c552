// Registry entries: the product's own key, the install script's registry table and its
// registry merge file.
//
// The table is 8-bit text (the system code page), one comma-separated record a line. A record
// of one field creates that key; a record of five fields (key, value name, type, data, action)
// writes or deletes one value. Keys begin with a root ("\HKLM\", "\HKCU\", ...) or with "\HKAU\",
// which stands for every user's loaded hive. The table goes to the uninstaller as it is (in
// UTF-8), which takes back the keys and the values of the actions it knows.
//
// The decisions are portable (registry_entries.cpp) and ask the registry through
// RegistryEntrySystem; registry_entries_win.cpp answers for the running system.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/registry.h"
#include "core/string.h"
#include "services/path_variables.h"
#include "services/reporter.h"

namespace tessarin {

// Actions of a five-field record at installation.
inline constexpr int32_t kRegistryActionWrite = 1;
inline constexpr int32_t kRegistryActionWriteToo = 3;
inline constexpr int32_t kRegistryActionDelete = 4;
inline constexpr int32_t kRegistryActionDeleteToo = 5;
inline constexpr int32_t kRegistryActionWriteNew = 6;

// Results of RegistryEntrySystem::deleteExistingValue.
enum class ValueDeletion { Deleted, Missing, NoKey, Failed };

// What the entries ask of the registry. Sub-keys are UTF-16 without a leading backslash; view
// is 0 or kRegView64; value data are the bytes to store. Failures leave their system error for
// lastError().
class RegistryEntrySystem {
  public:
    virtual ~RegistryEntrySystem() = default;
    // Opens the key, creating it and its parents when missing.
    virtual bool createKey(RegistryRoot root, const String& subKey, uint32_t view) = 0;
    // Writes into an existing key; keepExisting leaves a value that is there and succeeds.
    virtual bool writeValue(RegistryRoot root, const String& subKey, const String& name,
                            uint32_t type, const String& data, bool keepExisting,
                            uint32_t view) = 0;
    // Deletes a value of an existing key; never creates the key.
    virtual ValueDeletion deleteExistingValue(RegistryRoot root, const String& subKey,
                                              const String& name, uint32_t view) = 0;
    // The names of the users' hives under HKEY_USERS that are loaded.
    virtual Vector<String> userHives() = 0;
    virtual uint32_t lastError() = 0;
    // The system's text for an error code, 8-bit ("?" for what the code page lacks).
    virtual String errorText(uint32_t error) = 0;
};

// What the merge file asks of the system.
class RegistryMergeSystem {
  public:
    virtual ~RegistryMergeSystem() = default;
    // Writes the text into a new ".reg" file in a folder of this process's own; false with the
    // system error left for lastError().
    virtual bool createMergeFile(const String& text, String& path) = 0;
    // Starts the registry editor's silent import of the file into the product's view and
    // waits a bounded time for it; false when it could not be started.
    virtual bool importMergeFile(const String& path) = 0;
    // Deletes the file and its folder, at the next restart when they cannot go now.
    virtual void discardMergeFile(const String& path) = 0;
    virtual uint32_t lastError() = 0;
    virtual String errorText(uint32_t error) = 0;  // 8-bit
};

// The registry view of the product's keys: the 64-bit view for a 64-bit product (Bitness 1),
// else the process's own, as the uninstaller opens them.
inline uint32_t registryEntryView(int bitness) {
    return bitness == 1 ? kRegView64 : 0;
}

// The registry editor that imports into that view: the Windows folder's own, or the 32-bit one
// (the 32-bit system folder) for a 32-bit product installed by a 32-bit process on 64-bit
// Windows, since the Windows folder's editor is the 64-bit one there.
enum class MergeEditor { WindowsFolder, System32Bit };
MergeEditor mergeEditorFor(int bitness, bool is64BitWindows, bool is64BitProcess);

// Creates Software\<productKey> in every user's hive and under HKEY_LOCAL_MACHINE; a key that
// cannot be made under HKEY_LOCAL_MACHINE is reported. productKey is UTF-16.
void createProductKey(const String& productKey, uint32_t view, RegistryEntrySystem& system,
                      Reporter& reporter);

// Applies the table's records in order. Malformed records and unusable data are reported and
// skipped; nothing stops the table.
void applyRegistryTable(const String& table, uint32_t view, const PathVariableValues& values,
                        RegistryEntrySystem& system, Reporter& reporter);

// The table as the uninstaller keeps it: UTF-8 from the system code page, "?" for bytes that
// do not convert.
String registryTableForUninstall(const String& table);

// Imports the merge text (stored bytes of a ".reg" file) through the registry editor.
void mergeRegistryFile(const String& text, RegistryMergeSystem& system, Reporter& reporter);

// ---- The running installation (Windows) --------------------------------------------------

RegistryEntrySystem& runningRegistryEntrySystem();
// The import waits this long for the registry editor before going on.
inline constexpr uint32_t kMergeWaitMilliseconds = 60000;
RegistryMergeSystem& runningRegistryMergeSystem(int bitness);

// The install steps: the product key and the table (recorded for the uninstaller), and the
// merge file.
void ApplyRegistryEntries();
void ImportRegistryMergeFile();

}  // namespace tessarin
