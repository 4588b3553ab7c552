// File associations: the script's file types registered under HKEY_CLASSES_ROOT. Every default
// value that is replaced is first saved in a backup value named after the product (the name
// the uninstaller restores from, association_restore.h), and every association processed is
// handed to the uninstaller as an entry of the "[Associations]" section.
//
// The decisions are portable (file_associations.cpp) and ask the registry through
// AssociationSystem; file_associations_win.cpp answers for the running system.
#pragma once

#include "core/string.h"
#include "package/install_script.h"
#include "services/reporter.h"
#include "services/uninstall_data.h"

namespace tessarin {

// Mode of a record: 1 also makes the verb the type's default verb; 2 only lists the type under
// the extension's "OpenWithProgids" and leaves the extension's type alone.
inline constexpr int32_t kAssociationDefaultVerb = 1;
inline constexpr int32_t kAssociationOpenWithOnly = 2;

// Keys are sub-keys of HKEY_CLASSES_ROOT (UTF-16, no leading backslash); value names and texts
// are UTF-16, the default value has the empty name.
class AssociationSystem {
  public:
    virtual ~AssociationSystem() = default;
    // Opens the key, or opens or creates it (with its parents) when create; false when the key
    // cannot be had.
    virtual bool openKey(const String& key, bool create) = 0;
    // The text of a value; empty when the key or the value is missing.
    virtual String readText(const String& key, const String& name) = 0;
    // Writes a text value into an existing key; false when that failed.
    virtual bool writeText(const String& key, const String& name, const String& text) = 0;
    // Path variables and the environment (services/path_variables.h).
    virtual void expand(String& text) = 0;
};

struct AssociationSettings {
    String productName;   // UTF-16: names the backup values
    String languageName;  // UTF-16: the installation's language
    String installDir;    // UTF-16: relative icon locations lie here
};

// Registers the records in order, appending one entry to associations for each record that got
// as far as its type's keys. Log lines and error-list lines go to reporter.
void registerFileAssociations(const Vector<ScriptAssociation>& records,
                              const AssociationSettings& settings, AssociationSystem& system,
                              Vector<FileAssociation>& associations, Reporter& reporter);

// The running installation: the script's records in the product's registry view, under the
// crash guard, into the uninstall data; then the shell hears of the change. Windows only.
void RegisterAssociations();

}  // namespace tessarin
