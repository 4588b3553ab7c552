#include "actions/registry_entries.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "recording_reporter.h"
#include "test_text.h"
#include "uninstall/removal.h"

namespace tessarin {
namespace {

using testing::fromUtf8;
using testing::RecordingReporter;
using testing::utf8;

class InstallValues : public PathVariableValues {
  public:
    String value(PathVariable variable) const override {
        return variable == PathVariable::InstallDir ? fromUtf8("C:\\App") : String();
    }
    bool expandEnvironment(String&) const override { return false; }
};

std::string rootName(RegistryRoot root) {
    switch (root) {
        case kHkeyLocalMachine:
            return "HKLM";
        case kHkeyCurrentUser:
            return "HKCU";
        case kHkeyUsers:
            return "HKU";
        case kHkeyClassesRoot:
            return "HKCR";
        default:
            return "?";
    }
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An in-memory registry serving both the installation and the uninstaller's removal. Keys are
// "HKLM\Software\Co" (prefixed "64:" in the 64-bit view), matched without regard to case;
// values are "type:hex bytes". Two user hives are loaded. Keys in refused cannot be created
// (access denied) and values named in unwritable cannot be written.
class FakeRegistry : public RegistryEntrySystem, public RemovalSystem {
  public:
    FakeRegistry() {
        for (const char* hive : kHives) keys.insert(lower(std::string("HKU\\") + hive));
        for (const char* key : {"hklm", "hku", "hklm\\software"}) {
            keys.insert(key);
            keys.insert(std::string("64:") + key);
        }
        for (const char* hive : kHives) keys.insert(lower(std::string("64:HKU\\") + hive));
    }

    static std::string keyOf(RegistryRoot root, const String& subKey, uint32_t view) {
        std::string key = rootName(root) + "\\" + utf8(subKey);
        return lower((view & kRegView64) ? "64:" + key : key);
    }

    bool createKey(RegistryRoot root, const String& subKey, uint32_t view) override {
        std::string key = keyOf(root, subKey, view);
        if (refused.count(key)) {
            error = 5;
            return false;
        }
        // The key and each missing parent.
        for (size_t at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1))
            keys.insert(key.substr(0, at));
        keys.insert(key);
        return true;
    }

    bool writeValue(RegistryRoot root, const String& subKey, const String& name, uint32_t type,
                    const String& data, bool keepExisting, uint32_t view) override {
        std::string key = keyOf(root, subKey, view);
        if (!keys.count(key) || unwritable.count(utf8(name))) {
            error = 5;
            return false;
        }
        std::string id = key + "[" + lower(utf8(name)) + "]";
        if (keepExisting && values.count(id)) return true;
        values[id] = valueText(type, data);
        return true;
    }

    ValueDeletion deleteExistingValue(RegistryRoot root, const String& subKey, const String& name,
                                      uint32_t view) override {
        std::string key = keyOf(root, subKey, view);
        if (!keys.count(key)) return ValueDeletion::NoKey;
        return values.erase(key + "[" + lower(utf8(name)) + "]") ? ValueDeletion::Deleted
                                                                 : ValueDeletion::Missing;
    }

    Vector<String> userHives() override {
        Vector<String> names;
        for (const char* hive : kHives) names.append(fromUtf8(hive));
        return names;
    }

    uint32_t lastError() override { return error; }
    String errorText(uint32_t code) override {
        return String(code == 5 ? "Access is denied." : "Other.");
    }

    // The removal's side.
    bool fileExists(const String&) override { return false; }
    bool deleteFile(const String&) override { return false; }
    bool removeFolder(const String&) override { return false; }
    void deleteValue(RegistryRoot root, const String& subKey, const String& name,
                     uint32_t view) override {
        values.erase(keyOf(root, subKey, view) + "[" + lower(utf8(name)) + "]");
    }
    bool deleteKey(RegistryRoot root, const String& subKey, bool onlyIfEmpty,
                   uint32_t view) override {
        std::string key = keyOf(root, subKey, view);
        if (!keys.count(key)) return false;
        bool empty = true;
        for (const std::string& other : keys)
            if (other.rfind(key + "\\", 0) == 0) empty = false;
        for (const auto& value : values)
            if (value.first.rfind(key + "[", 0) == 0) empty = false;
        if (onlyIfEmpty && !empty) return false;
        keys.erase(key);
        return true;
    }
    const ProtectedFolders& protectedFolders() override { return protectedSet; }

    static std::string valueText(uint32_t type, const String& data) {
        static const char* digits = "0123456789abcdef";
        std::string text = std::to_string(type) + ":";
        for (int32_t i = 0; i < data.length(); ++i) {
            unsigned char b = static_cast<unsigned char>(data.get(i));
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    }

    std::string value(const std::string& id) const {
        auto found = values.find(lower(id));
        return found == values.end() ? "(none)" : found->second;
    }

    static constexpr const char* kHives[] = {"S-1-5-21-1", "S-1-5-21-2"};
    std::set<std::string> keys;
    std::map<std::string, std::string> values;
    std::set<std::string> refused;
    std::set<std::string> unwritable;
    uint32_t error = 0;
    ProtectedFolders protectedSet;
};

void apply(const std::string& table, FakeRegistry& registry, RecordingReporter& reporter,
           uint32_t view = 0) {
    applyRegistryTable(String(table.c_str()), view, InstallValues(), registry, reporter);
}

// ---- The table --------------------------------------------------------------------------

TEST(RegistryEntries, EachTypeBecomesItsValueData) {
    struct Case {
        const char* record;
        const char* stored;
    };
    const Case cases[] = {
        // REG_SZ: UTF-16 with its zero, path variables expanded.
        {"\\HKLM\\Software\\Co,Path,1,%InstallDir%\\a,1", "1:43003a005c004100700070005c0061000000"},
        // REG_EXPAND_SZ: unchanged; the code page's characters in UTF-16.
        {"\\HKLM\\Software\\Co,Path,2,%x%\xe9,1", "2:250078002500e9000000"},
        // REG_BINARY: blanks ignored, either case.
        {"\\HKLM\\Software\\Co,Path,3,0a FF 1b,1", "3:0aff1b"},
        {"\\HKLM\\Software\\Co,Path,3,,1", "3:"},
        // REG_DWORD: decimal, little-endian; a negative number in two's complement.
        {"\\HKLM\\Software\\Co,Path,4,305419896,1", "4:78563412"},
        {"\\HKLM\\Software\\Co,Path,4,4294967295,3", "4:ffffffff"},
        {"\\HKLM\\Software\\Co,Path,4,-2,1", "4:feffffff"},
        // REG_QWORD: 64 bits.
        {"\\HKLM\\Software\\Co,Path,11,4294967296,1", "11:0000000001000000"},
        {"\\HKLM\\Software\\Co,Path,11,18446744073709551615,1", "11:ffffffffffffffff"},
        // Other types carry no data.
        {"\\HKLM\\Software\\Co,Path,7,ignored,1", "7:"},
        // A quoted field keeps its comma.
        {"\\HKLM\\Software\\Co,Path,1,\"a,b\",1", "1:61002c0062000000"},
    };
    for (const Case& c : cases) {
        FakeRegistry registry;
        RecordingReporter reporter;
        apply(c.record, registry, reporter);
        EXPECT_EQ(reporter.errors, "") << c.record;
        EXPECT_EQ(registry.value("HKLM\\Software\\Co[path]"), c.stored) << c.record;
    }
}

TEST(RegistryEntries, MalformedRecordsAndBadDataAreReportedAndWriteNothing) {
    struct Case {
        const char* record;
        const char* error;
    };
    const Case cases[] = {
        {"\\HKLM\\Software\\Co,Path", "Illegal registry entry: "},
        {"\\HKLM\\Software\\Co,Path,1", "Illegal registry entry: "},
        {"\\HKLM\\Software\\Co,Path,1,x", "Illegal registry entry: "},
        {"\\HKLM\\Software\\Co,Path,1,x,1,more", "Illegal registry entry: "},
        {"\\HKLM\\Software\\Co,Path,4,12a,1", "Illegal registry data: "},
        {"\\HKLM\\Software\\Co,Path,4,,1", "Illegal registry data: "},
        {"\\HKLM\\Software\\Co,Path,4,4294967296,1", "Illegal registry data: "},
        {"\\HKLM\\Software\\Co,Path,4,-2147483649,6", "Illegal registry data: "},
        {"\\HKLM\\Software\\Co,Path,11,0x10,1", "Illegal registry data: "},
        {"\\HKLM\\Software\\Co,Path,11,18446744073709551616,1", "Illegal registry data: "},
        {"\\HKLM\\Software\\Co,Path,3,0a f,1", "Illegal registry data: "},
        {"\\HKLM\\Software\\Co,Path,3,0g,1", "Illegal registry data: "},
        {"\\HKLM\\Software\\Co,Path,one,x,1", "Illegal registry data: "},
    };
    for (const Case& c : cases) {
        FakeRegistry registry;
        RecordingReporter reporter;
        apply(std::string(c.record) + "\r\n", registry, reporter);
        EXPECT_EQ(reporter.errors, std::string(c.error) + c.record + "\r\n");
        EXPECT_TRUE(registry.values.empty()) << c.record;
    }
}

TEST(RegistryEntries, ActionsWriteKeepOrDeleteWithoutCreatingKeys) {
    FakeRegistry registry;
    RecordingReporter reporter;
    apply(
        "\\HKLM\\Software\\Co,Old,1,old,1\r\n"
        "\\HKLM\\Software\\Co,Gone,1,x,1\r\n",
        registry, reporter);
    std::set<std::string> keysBefore = registry.keys;
    apply(
        "\\HKLM\\Software\\Co,Old,1,new,6\n"     // exists: kept
        "\\HKLM\\Software\\Co,New,1,new,6\n"     // missing: written
        "\\HKLM\\Software\\Co,Gone,1,x,4\n"      // deleted, nothing written
        "\\HKLM\\Software\\Co,Missing,1,x,4\n"   // nothing to delete
        "\\HKLM\\Software\\None\\Sub,V,1,x,5\n"  // no key: nothing created
        "\\HKAU\\Software\\None,V,1,x,4\n"       // the same in the user hives
        "\\HKLM\\Software\\Co,Two,1,x,2\n"       // removal-only action
        "\\HKLM\\Software\\Co,Nine,1,x,9\n",
        registry, reporter);
    EXPECT_EQ(reporter.errors, "");
    EXPECT_EQ(registry.keys, keysBefore);
    EXPECT_EQ(registry.value("HKLM\\Software\\Co[old]"), "1:6f006c0064000000");
    EXPECT_EQ(registry.value("HKLM\\Software\\Co[new]"), "1:6e00650077000000");
    EXPECT_EQ(registry.value("HKLM\\Software\\Co[gone]"), "(none)");
    EXPECT_EQ(registry.values.size(), 2u);
}

TEST(RegistryEntries, KeysAndAllUserRecordsAndTheView) {
    FakeRegistry registry;
    RecordingReporter reporter;
    apply(
        "  \\HKLM\\Software\\Co\\Empty\\  \r\n"
        "\\HKAU\\Software\\Co\\Mine\r\n"
        "\\HKAU\\Software\\Co,Lang,1,en,1\r\n"
        "\\XX\\Software\\Co\r\n"  // unknown root: silent
        "   \r\n",
        registry, reporter, kRegView64);
    EXPECT_EQ(reporter.errors, "");
    EXPECT_TRUE(registry.keys.count("64:hklm\\software\\co\\empty"));
    EXPECT_FALSE(registry.keys.count("hklm\\software\\co\\empty"));
    for (const char* hive : FakeRegistry::kHives) {
        std::string base = lower(std::string("64:HKU\\") + hive + "\\Software\\Co");
        EXPECT_TRUE(registry.keys.count(base + "\\mine")) << hive;
        EXPECT_EQ(registry.value(base + "[lang]"), "1:65006e000000") << hive;
    }
}

TEST(RegistryEntries, KeyAndValueFailuresOfOrdinaryKeysAreReported) {
    FakeRegistry registry;
    registry.refused.insert("hklm\\software\\locked");
    registry.refused.insert("hku\\s-1-5-21-2\\software\\locked");
    registry.unwritable.insert("Denied");
    RecordingReporter reporter;
    apply(
        "\\HKLM\\Software\\Locked,V,1,x,1\r\n"
        "\\HKLM\\Software\\Co,Denied,1,x,1\r\n"
        "\\QQ\\Software\\Co,V,1,x,1\r\n"
        "\\HKAU\\Software\\Locked,V,1,x,1\r\n"  // silent; the other hive gets it
        "\\HKLM\\Software\\Locked\r\n",         // silent
        registry, reporter);
    EXPECT_EQ(reporter.errors,
              "Failed to create registry key: \\HKLM\\Software\\Locked\r\n"
              "Failed to create registry value \"Denied\": Access is denied.\r\n"
              "Failed to create registry key: \\QQ\\Software\\Co\r\n");
    EXPECT_EQ(registry.value("HKU\\S-1-5-21-1\\Software\\Locked[v]"), "1:78000000");
}

TEST(RegistryEntries, ProductKeyInEveryHiveAndUnderLocalMachine) {
    FakeRegistry registry;
    RecordingReporter reporter;
    createProductKey(fromUtf8("Co\\App"), kRegView64, registry, reporter);
    EXPECT_EQ(reporter.errors, "");
    EXPECT_TRUE(registry.keys.count("64:hklm\\software\\co\\app"));
    EXPECT_TRUE(registry.keys.count("64:hku\\s-1-5-21-1\\software\\co\\app"));
    EXPECT_TRUE(registry.keys.count("64:hku\\s-1-5-21-2\\software\\co\\app"));

    registry.refused.insert("hklm\\software\\co\\n\xc3\xa4me");
    createProductKey(fromUtf8("Co\\N\xc3\xa4me"), 0, registry, reporter);
    EXPECT_EQ(reporter.errors,
              "Error creating registry keys at \\Software\\Co\\N\xe4me\r\n"
              "Code 5: Access is denied.\r\n\r\n");
}

TEST(RegistryEntries, TableGoesToTheUninstallerInUtf8) {
    EXPECT_EQ(
        std::string(registryTableForUninstall(String("\\HKLM\\S\\\xe9,\x80,1,x,1\r\n")).c_str()),
        "\\HKLM\\S\\\xc3\xa9,\xe2\x82\xac,1,x,1\r\n");
    EXPECT_TRUE(registryTableForUninstall(String()).empty());
}

// What the installation writes, the uninstaller's removal of the recorded table takes back,
// apart from the values it keeps on purpose (actions 1 and 6) and the keys they hold.
TEST(RegistryEntries, RemovalOfTheRecordedTableUndoesTheInstallation) {
    const std::string table =
        "\\HKLM\\Software\\Co\r\n"
        "\\HKLM\\Software\\Co\\App\r\n"
        "\\HKLM\\Software\\Co\\App\\Empty\r\n"
        "\\HKLM\\Software\\Co\\App,Path,1,%InstallDir%,3\r\n"
        "\\HKLM\\Software\\Co\\App,Size,4,12,3\r\n"
        "\\HKLM\\Software\\Co\\App,Kept,1,x,1\r\n"
        "\\HKAU\\Software\\Co\r\n"
        "\\HKAU\\Software\\Co\\App\r\n"
        "\\HKAU\\Software\\Co\\App,Lang,1,en,3\r\n"
        "\\HKAU\\Software\\Co\\App,First,1,x,6\r\n";
    for (uint32_t view : {0u, static_cast<uint32_t>(kRegView64)}) {
        FakeRegistry registry;
        std::set<std::string> keysBefore = registry.keys;
        RecordingReporter reporter;
        apply(table, registry, reporter, view);
        ASSERT_EQ(reporter.errors, "");
        ASSERT_EQ(registry.values.size(), 7u);

        String recorded = registryTableForUninstall(String(table.c_str()));
        removeRegistryTable(recorded, view, registry, reporter);
        EXPECT_EQ(reporter.errors, "");
        std::string v = view ? "64:" : "";
        std::map<std::string, std::string> kept = {
            {v + "hklm\\software\\co\\app[kept]", "1:78000000"},
            {v + "hku\\s-1-5-21-1\\software\\co\\app[first]", "1:78000000"},
            {v + "hku\\s-1-5-21-2\\software\\co\\app[first]", "1:78000000"},
        };
        EXPECT_EQ(registry.values, kept);
        // The keys that hold the kept values stay; every other key is gone.
        std::set<std::string> keys = keysBefore;
        for (const char* key :
             {"hklm\\software\\co", "hklm\\software\\co\\app", "hku\\s-1-5-21-1\\software",
              "hku\\s-1-5-21-1\\software\\co", "hku\\s-1-5-21-1\\software\\co\\app",
              "hku\\s-1-5-21-2\\software", "hku\\s-1-5-21-2\\software\\co",
              "hku\\s-1-5-21-2\\software\\co\\app"})
            keys.insert(v + std::string(key));
        for (const std::string& key : registry.keys)
            if (!keys.count(key)) ADD_FAILURE() << "left behind: " << key;
        for (const std::string& key : keys)
            if (!registry.keys.count(key)) ADD_FAILURE() << "removed: " << key;
    }
}

// ---- The merge file -----------------------------------------------------------------------

class FakeMerge : public RegistryMergeSystem {
  public:
    bool createMergeFile(const String& text, String& path) override {
        calls.push_back("create " + std::string(text.c_str()));
        if (!canCreate) return false;
        path = fromUtf8("C:\\Temp\\x\\merge.reg");
        return true;
    }
    bool importMergeFile(const String& path) override {
        calls.push_back("import " + utf8(path));
        return canImport;
    }
    void discardMergeFile(const String& path) override { calls.push_back("discard " + utf8(path)); }
    uint32_t lastError() override { return 2; }
    String errorText(uint32_t) override { return String("Not found."); }

    bool canCreate = true;
    bool canImport = true;
    std::vector<std::string> calls;
};

TEST(RegistryEntries, MergeFileIsImportedAndDiscarded) {
    struct Case {
        bool canCreate, canImport;
        std::vector<std::string> calls;
        const char* logged;
        const char* errors;
    };
    const Case cases[] = {
        {true,
         true,
         {"create REGEDIT4", "import C:\\Temp\\x\\merge.reg", "discard C:\\Temp\\x\\merge.reg"},
         "Merging registry file...OK\r\n",
         ""},
        {true,
         false,
         {"create REGEDIT4", "import C:\\Temp\\x\\merge.reg", "discard C:\\Temp\\x\\merge.reg"},
         "Merging registry file...FAILED!\r\nNot found.\r\n",
         "Failed to import the registry merge file: Not found.\r\n"},
        {false,
         true,
         {"create REGEDIT4"},
         "",
         "Failed to create the registry merge file: Not found.\r\n"},
    };
    for (const Case& c : cases) {
        FakeMerge merge;
        merge.canCreate = c.canCreate;
        merge.canImport = c.canImport;
        RecordingReporter reporter;
        mergeRegistryFile(String("REGEDIT4"), merge, reporter);
        EXPECT_EQ(merge.calls, c.calls);
        EXPECT_EQ(reporter.logged, c.logged);
        EXPECT_EQ(reporter.errors, c.errors);
    }
}

TEST(RegistryEntries, MergeEditorMatchesTheView) {
    // bitness, 64-bit Windows, 64-bit process
    EXPECT_EQ(mergeEditorFor(0, true, false), MergeEditor::System32Bit);
    EXPECT_EQ(mergeEditorFor(2, true, false), MergeEditor::System32Bit);
    EXPECT_EQ(mergeEditorFor(1, true, false), MergeEditor::WindowsFolder);
    EXPECT_EQ(mergeEditorFor(0, true, true), MergeEditor::WindowsFolder);
    EXPECT_EQ(mergeEditorFor(0, false, false), MergeEditor::WindowsFolder);
    EXPECT_EQ(registryEntryView(1), kRegView64);
    EXPECT_EQ(registryEntryView(0), 0u);
}

}  // namespace
}  // namespace tessarin
