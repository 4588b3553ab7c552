// Component registration with the prefix's own regsvr32, type-library loader and setup API, over
// the fixtures built beside this program: component_server.dll (what its DllRegisterServer does
// follows its file name), entryless_server.dll (no entry points), component_library.tlb and
// component_driver.inf. The MSI package and the applet's keys are shown end to end
// (tests/e2e/test_components.py).
#include "actions/component_registration.h"

#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>
#include <oleauto.h>

#include <regex>
#include <string>

#include "recording_reporter.h"
#include "scratch_folder.h"
#include "test_text.h"

namespace tessarin {
namespace {

using testing::RecordingReporter;
using testing::ScratchFolder;
using testing::w;

const wchar_t* const kServerClassKey =
    L"Software\\Classes\\CLSID\\{6B1E3A52-4C0F-4D7A-9E21-5A3C8F0B7D14}";
const GUID kLibraryId = {
    0x4E7C2B19, 0x8D3A, 0x4F65, {0xB0, 0xC1, 0x2A, 0x9E, 0x6D, 0x5F, 0x38, 0x17}};

std::u16string besideThisProgram(const std::u16string& name) {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::u16string path(reinterpret_cast<char16_t*>(buffer), n);
    return path.substr(0, path.rfind(u'\\') + 1) + name;
}

String S(const std::u16string& s) {
    return testing::S(s);
}

std::u16string serverPath() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      (std::wstring(kServerClassKey) + L"\\InprocServer32").c_str(), 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return u"<none>";
    wchar_t value[MAX_PATH] = {};
    DWORD bytes = sizeof value - sizeof(wchar_t);
    RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(key);
    return reinterpret_cast<char16_t*>(value);
}

TEST(ComponentsOnThePrefix, ServersRegisterThroughRegsvrOrTheirEntryPoint) {
    ScratchFolder folder(u"tsn-com");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kServerClassKey);
    // A server that crashes is not among them: Wine starts its debugger for the crashed
    // regsvr32, which then never ends (on Windows the system's error reporting ends it). Its
    // in-process call, under the crash guard, is shown below.
    const std::u16string names[] = {u"good_server.dll", u"failing_server.dll",
                                    u"entryless_server.dll"};
    std::vector<String> servers;
    for (const std::u16string& name : names) {
        std::u16string source = besideThisProgram(
            name == u"entryless_server.dll" ? name : std::u16string(u"component_server.dll"));
        ASSERT_TRUE(CopyFileW(w(source), w(folder / name), FALSE)) << testing::utf8(S(source));
        servers.push_back(S(folder / name));
    }
    ASSERT_TRUE(CopyFileW(w(besideThisProgram(u"component_library.tlb")),
                          w(folder / u"component_library.tlb"), FALSE));
    RecordingReporter reporter;

    registerComServers(servers, {S(folder / u"component_library.tlb")}, S(u"<file>"),
                       runningComponentSystem(), reporter);

    EXPECT_EQ(serverPath(), folder / u"good_server.dll");
    std::string log = reporter.logged;
    // regsvr32 finds no entry point in the entryless server either: its exit code is logged.
    std::string expected =
        "Registering COM File \"[^\"]*good_server.dll\"...OK\r\n"
        "Registering COM File \"[^\"]*failing_server.dll\"...FAILED, code "
        "0x80040201\r\n"
        "Registering COM File \"[^\"]*entryless_server.dll\"...FAILED, code "
        "[1-9][0-9]*\r\n"
        "Registering Type Library \"[^\"]*component_library.tlb\"...OK\r\n";
    EXPECT_TRUE(std::regex_match(log, std::regex(expected))) << log;
    EXPECT_TRUE(std::regex_match(
        reporter.errors,
        std::regex(
            "Failed to register COM file failing_server.dll, code 0x80040201(: [^\r]*)?\r\n")))
        << reporter.errors;

    HKEY key;
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_CLASSES_ROOT, L"TypeLib\\{4E7C2B19-8D3A-4F65-B0C1-2A9E6D5F3817}\\1.0", 0,
                      KEY_READ, &key),
        ERROR_SUCCESS);
    RegCloseKey(key);
    // The crashing server's entry point, called in this process, is caught and reported.
    ASSERT_TRUE(CopyFileW(w(besideThisProgram(u"component_server.dll")),
                          w(folder / u"crashing_server.dll"), FALSE));
    ComEntryResult entry = ComEntryResult::NotLoaded;
    int32_t result = 0;
    EXPECT_EQ(runningComponentSystem().registerInProcess(S(folder / u"crashing_server.dll"), entry,
                                                         result),
              GuardedResult::Crashed);
    EXPECT_EQ(entry, ComEntryResult::Called);
    // The crash left the library loaded; the folder goes only without it.
    if (HMODULE left = GetModuleHandleW(w(folder / u"crashing_server.dll"))) FreeLibrary(left);

    UnRegisterTypeLib(kLibraryId, 1, 0, 0, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kServerClassKey);
}

using UninstallOemInf = BOOL(WINAPI*)(const wchar_t* infName, DWORD flags, void* reserved);

TEST(ComponentsOnThePrefix, ADriverPackageIsRecordedOnlyWhenThisInstallationAddedIt) {
    ScratchFolder folder(u"tsn-inf");
    ASSERT_TRUE(CopyFileW(w(besideThisProgram(u"component_driver.inf")),
                          w(folder / u"component_driver.inf"), FALSE));
    RecordingReporter reporter;
    Vector<String> added;
    installDrivers({S(folder / u"component_driver.inf")}, S(u"<file>"), runningComponentSystem(),
                   added, reporter);
    ASSERT_EQ(added.count(), 1) << reporter.logged;
    String stored;
    pathToWide(added[0].c_str(), added[0].length(), stored);
    std::u16string store = testing::U(stored);
    EXPECT_TRUE(testing::present(store)) << reporter.logged;
    EXPECT_NE(reporter.logged.find("OK\r\nFinal driver location: "), std::string::npos)
        << reporter.logged;

    // The same package again: it is in the store already, and not this installation's.
    RecordingReporter again;
    Vector<String> none;
    installDrivers({S(folder / u"component_driver.inf")}, S(u"<file>"), runningComponentSystem(),
                   none, again);
    EXPECT_EQ(none.count(), 0) << again.logged;
    EXPECT_NE(again.logged.find("Already in the driver store"), std::string::npos) << again.logged;

    HMODULE setupApi = LoadLibraryW(L"setupapi.dll");
    auto uninstall = reinterpret_cast<UninstallOemInf>(
        reinterpret_cast<void (*)()>(GetProcAddress(setupApi, "SetupUninstallOEMInfW")));
    ASSERT_NE(uninstall, nullptr);
    std::u16string name = store.substr(store.rfind(u'\\') + 1);
    EXPECT_TRUE(uninstall(w(name), 1, nullptr));
    EXPECT_FALSE(testing::present(store));
    FreeLibrary(setupApi);
    // Wine keeps the precompiled copy that Windows removes with the package.
    DeleteFileW(w(store.substr(0, store.size() - 3) + u"pnf"));
}

}  // namespace
}  // namespace tessarin
