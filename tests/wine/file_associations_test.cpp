// File associations on the prefix's HKEY_CLASSES_ROOT: a type registered over one the
// extension already had, read back with raw Win32 calls, then undone by the uninstaller's
// restore from the entries the installation recorded. Whether the shell acts on the change
// notification cannot be seen under Wine.
#include "actions/file_associations.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "package/install_script.h"
#include "recording_reporter.h"
#include "scratch_folder.h"
#include "services/install_log.h"
#include "services/uninstall_data.h"
#include "test_text.h"
#include "uninstall/association_restore.h"

namespace tessarin {
namespace {

using testing::fromUtf8;
using testing::RecordingReporter;
using testing::w;

std::u16string processId() {
    return reinterpret_cast<const char16_t*>(std::to_wstring(GetCurrentProcessId()).c_str());
}

void setText(const std::u16string& key, const std::u16string& name, const std::u16string& data) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, w(key), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, w(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * 2));
    RegCloseKey(k);
}

bool keyExists(const std::u16string& key) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, w(key), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// The text of a value, "<missing>" when it or its key is absent.
std::u16string text(const std::u16string& key, const std::u16string& name) {
    wchar_t buffer[512] = {};
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, w(key), w(name), RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
        ERROR_SUCCESS)
        return u"<missing>";
    return reinterpret_cast<const char16_t*>(buffer);
}

std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

class FileAssociationsOnThePrefix : public ::testing::Test {
  protected:
    std::u16string ext = u".tsrassoc" + processId();
    std::u16string oldType = u"Tessarin.OldDoc" + processId();
    std::u16string type = u"Tessarin.AssocDoc" + processId();
    std::u16string backup = u"Tessarin Assoc Test Backup";
    InstallScript saved;

    void SetUp() override {
        InstallScript& s = installScript();
        saved.ProductName = s.ProductName;
        saved.InstallDir = s.InstallDir;
        saved.Bitness = s.Bitness;
        s.ProductName = fromUtf8("Tessarin Assoc Test");
        s.InstallDir = fromUtf8("C:\\App");
        s.Bitness = 0;
        uninstallData().associations.clear();
        errorList().clear();
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, w(ext));
        RegDeleteTreeW(HKEY_CLASSES_ROOT, w(oldType));
        RegDeleteTreeW(HKEY_CLASSES_ROOT, w(type));
        InstallScript& s = installScript();
        s.ProductName = saved.ProductName;
        s.InstallDir = saved.InstallDir;
        s.Bitness = saved.Bitness;
        s.FileAssociations.clear();
        uninstallData().associations.clear();
        errorList().clear();
    }
};

TEST_F(FileAssociationsOnThePrefix, TypeOverAnExistingOneAndItsRestoration) {
    setText(ext, u"", oldType);
    setText(oldType, u"", u"Old document");
    setText(oldType + u"\\shell\\open\\command", u"", u"old.exe \"%1\"");

    ScriptAssociation a;
    a.Extension = String(narrow(ext).c_str() + 1);  // without its dot
    a.Label = String(narrow(type).c_str());
    a.Description = String("Tessarin test document");
    a.Verb = String("open");
    a.VerbName = String("&Open");
    a.Command = String("\"%InstallDir%\\demo.exe\" \"%1\"");
    a.Icon = String("doc.ico,0");
    installScript().FileAssociations.append(a);

    RegisterAssociations();
    EXPECT_STREQ(errorList().c_str(), "");
    EXPECT_EQ(text(ext, u""), type);
    EXPECT_EQ(text(ext, backup), oldType);
    EXPECT_EQ(text(ext + u"\\OpenWithProgids", type), u"");
    EXPECT_EQ(text(type, u""), u"Tessarin test document");
    EXPECT_EQ(text(type + u"\\DefaultIcon", u""), u"C:\\App\\doc.ico,0");
    EXPECT_EQ(text(type + u"\\shell\\open", u""), u"&Open");
    EXPECT_EQ(text(type + u"\\shell\\open\\command", u""), u"\"C:\\App\\demo.exe\" \"%1\"");
    ASSERT_EQ(uninstallData().associations.count(), 1);
    const FileAssociation& entry = uninstallData().associations[0];
    EXPECT_EQ(std::string(entry.extension.c_str()), narrow(ext));
    EXPECT_EQ(std::string(entry.programId.c_str()), narrow(type));

    RecordingReporter reporter;
    RestoreFileAssociations(uninstallData().associations, installScript().ProductName, 0, reporter);
    EXPECT_EQ(text(ext, u""), oldType);
    EXPECT_EQ(text(ext, backup), u"<missing>");
    EXPECT_FALSE(keyExists(ext + u"\\OpenWithProgids"));
    EXPECT_FALSE(keyExists(type));
    EXPECT_EQ(text(oldType, u""), u"Old document");
    EXPECT_EQ(text(oldType + u"\\shell\\open\\command", u""), u"old.exe \"%1\"");
}

}  // namespace
}  // namespace tessarin
