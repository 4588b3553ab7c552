// The registry entries against the prefix's real registry, below Software\TessarinTest of
// HKEY_LOCAL_MACHINE and of the current user. Results are read back with direct Win32 calls.
#include "actions/registry_entries.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/file_system.h"
#include "recording_reporter.h"
#include "test_text.h"

namespace tessarin {
namespace {

using testing::RecordingReporter;

const wchar_t* w(const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
}

std::u16string unique() {
    static int serial = 0;
    std::wstring text = std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++serial);
    return std::u16string(text.begin(), text.end());
}

std::string narrowAscii(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

struct Raw {
    bool found = false;
    DWORD type = 0;
    std::string data;
};

Raw rawRead(HKEY root, const std::u16string& key, const std::u16string& name, REGSAM view = 0) {
    Raw result;
    HKEY k;
    if (RegOpenKeyExW(root, w(key), 0, KEY_QUERY_VALUE | view, &k) != ERROR_SUCCESS) return result;
    DWORD bytes = 0;
    if (RegQueryValueExW(k, w(name), nullptr, &result.type, nullptr, &bytes) == ERROR_SUCCESS) {
        result.data.resize(bytes);
        result.found =
            RegQueryValueExW(k, w(name), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(result.data.data()), &bytes) == ERROR_SUCCESS;
    }
    RegCloseKey(k);
    return result;
}

bool rawExists(HKEY root, const std::u16string& key, REGSAM view = 0) {
    HKEY k;
    if (RegOpenKeyExW(root, w(key), 0, KEY_READ | view, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

void rawDeleteTree(HKEY root, const std::u16string& key, REGSAM view = 0) {
    HKEY k;
    if (RegOpenKeyExW(root, w(key), 0, KEY_ALL_ACCESS | view, &k) != ERROR_SUCCESS) return;
    RegDeleteTreeW(k, nullptr);
    RegCloseKey(k);
    RegDeleteKeyExW(root, w(key), view, 0);
}

class NoValues : public PathVariableValues {
  public:
    String value(PathVariable) const override { return String(); }
    bool expandEnvironment(String&) const override { return false; }
};

class RegistryEntriesTest : public ::testing::Test {
  protected:
    void SetUp() override { key_ = u"Software\\TessarinTest\\Entries-" + unique(); }
    void TearDown() override {
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            rawDeleteTree(HKEY_LOCAL_MACHINE, key_, view);
            rawDeleteTree(HKEY_CURRENT_USER, key_, view);
        }
    }
    void apply(const std::string& table, int bitness) {
        applyRegistryTable(String(table.c_str()), registryEntryView(bitness), NoValues(),
                           runningRegistryEntrySystem(), reporter_);
    }
    std::string key8() const { return narrowAscii(key_); }

    std::u16string key_;
    RecordingReporter reporter_;
};

// A 64-bit product's entries land in the 64-bit view; the others in the process's own, where
// the uninstaller looks for them: never in the other view.
TEST_F(RegistryEntriesTest, EntriesLandInTheProductsView) {
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    bool process64 = sizeof(void*) == 8;
    for (int bitness : {0, 1}) {
        std::string table = "\\HKLM\\" + key8() + "\\Sub\r\n\\HKLM\\" + key8() +
                            ",Number,4,7,1\r\n\\HKLM\\" + key8() + ",Bytes,3,01 ab,1\r\n";
        apply(table, bitness);
        EXPECT_EQ(reporter_.errors, "");
        REGSAM view = bitness == 1 ? KEY_WOW64_64KEY : 0;
        Raw number = rawRead(HKEY_LOCAL_MACHINE, key_, u"Number", view);
        EXPECT_EQ(number.type, static_cast<DWORD>(REG_DWORD)) << bitness;
        EXPECT_EQ(number.data, std::string("\x07\0\0\0", 4)) << bitness;
        EXPECT_EQ(rawRead(HKEY_LOCAL_MACHINE, key_, u"Bytes", view).data, "\x01\xab");
        EXPECT_TRUE(rawExists(HKEY_LOCAL_MACHINE, key_ + u"\\Sub", view));
        // The other view stays empty (the 32-bit one when the process itself is 64-bit).
        if (process64 || wow64) {
            REGSAM other = (bitness == 1 || process64) ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
            EXPECT_FALSE(rawExists(HKEY_LOCAL_MACHINE, key_, other)) << bitness;
        }
        TearDown();
    }
}

// Wine loads the current user's hive only: a profile of ProfileList without a loaded hive is
// passed over, and no key of its name appears under HKEY_USERS.
TEST_F(RegistryEntriesTest, AllUsersReachLoadedHivesAndSkipTheOthers) {
    const std::u16string ghost = u"S-1-5-21-1000-2000-3000-" + unique().substr(0, 4);
    const std::u16string profile =
        u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + ghost;
    HKEY created;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, w(profile), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &created, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(created);

    apply("\\HKAU\\" + key8() + "\\Own\r\n\\HKAU\\" + key8() + ",Lang,1,en,1\r\n", 0);
    // The product key below "Software\".
    createProductKey(String(key_.substr(9).c_str()), 0, runningRegistryEntrySystem(), reporter_);

    EXPECT_EQ(reporter_.errors, "");
    EXPECT_TRUE(rawExists(HKEY_CURRENT_USER, key_ + u"\\Own"));
    EXPECT_EQ(rawRead(HKEY_CURRENT_USER, key_, u"Lang").data, std::string("e\0n\0\0\0", 6));
    EXPECT_FALSE(rawExists(HKEY_USERS, ghost));
    EXPECT_TRUE(rawExists(HKEY_LOCAL_MACHINE, key_));  // the product key

    RegDeleteKeyW(HKEY_LOCAL_MACHINE, w(profile));
    rawDeleteTree(HKEY_USERS, ghost);
}

// Deleting a value never makes its key.
TEST_F(RegistryEntriesTest, DeletionsCreateNoKeys) {
    apply("\\HKLM\\" + key8() + ",Value,1,x,4\r\n\\HKAU\\" + key8() + ",Value,1,x,5\r\n", 0);
    apply("\\HKLM\\" + key8() + ",Value,1,x,5\r\n", 1);
    EXPECT_EQ(reporter_.errors, "");
    for (REGSAM view : {0, KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        EXPECT_FALSE(rawExists(HKEY_LOCAL_MACHINE, key_, view));
        EXPECT_FALSE(rawExists(HKEY_CURRENT_USER, key_, view));
    }
}

// A recording wrapper around the running merge, to learn the temporary file's name.
class WatchedMerge : public RegistryMergeSystem {
  public:
    explicit WatchedMerge(RegistryMergeSystem& inner) : inner_(inner) {}
    bool createMergeFile(const String& text, String& path) override {
        bool made = inner_.createMergeFile(text, path);
        file = path;
        existedBeforeImport = fileExists(path);
        return made;
    }
    bool importMergeFile(const String& path) override { return inner_.importMergeFile(path); }
    void discardMergeFile(const String& path) override { inner_.discardMergeFile(path); }
    uint32_t lastError() override { return inner_.lastError(); }
    String errorText(uint32_t error) override { return inner_.errorText(error); }

    String file;
    bool existedBeforeImport = false;

  private:
    RegistryMergeSystem& inner_;
};

// The registry editor has ended its import when the step returns, into the product's view,
// and the temporary file and its folder are gone.
TEST_F(RegistryEntriesTest, MergeFileIsImportedIntoTheViewAndRemoved) {
    for (int bitness : {0, 1}) {
        std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" + key8() +
                           "]\r\n\"Merged\"=\"yes\"\r\n\"Count\"=dword:0000002a\r\n";
        WatchedMerge merge(runningRegistryMergeSystem(bitness));
        RecordingReporter reporter;
        mergeRegistryFile(String(text.c_str()), merge, reporter);
        EXPECT_EQ(reporter.errors, "");
        EXPECT_EQ(reporter.logged, "Merging registry file...OK\r\n");
        ASSERT_FALSE(merge.file.empty());
        EXPECT_TRUE(merge.existedBeforeImport);
        EXPECT_TRUE(merge.file.startsWithNoCase(temporaryFolder().w_str()));
        EXPECT_FALSE(fileExists(merge.file));
        String folder = merge.file;
        folder.setWideLength(folder.wideLength() - 10);  // "\merge.reg"
        EXPECT_FALSE(folderExists(folder));

        REGSAM view = bitness == 1 ? KEY_WOW64_64KEY : 0;
        EXPECT_EQ(rawRead(HKEY_LOCAL_MACHINE, key_, u"Merged", view).data,
                  std::string("y\0e\0s\0\0\0", 8))
            << bitness;
        EXPECT_EQ(rawRead(HKEY_LOCAL_MACHINE, key_, u"Count", view).data,
                  std::string("\x2a\0\0\0", 4));
        if (sizeof(void*) == 8) {
            EXPECT_FALSE(rawExists(HKEY_LOCAL_MACHINE, key_, KEY_WOW64_32KEY)) << bitness;
        }
        TearDown();
    }
}

}  // namespace
}  // namespace tessarin
