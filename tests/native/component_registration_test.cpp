#include "actions/component_registration.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/path.h"
#include "core/registry.h"
#include "recording_reporter.h"
#include "test_text.h"

namespace tessarin {
namespace {

using testing::fromUtf8;
using testing::RecordingReporter;
using testing::utf8;

const char* const kMessage77 = "Registering <file>";

// A system whose answers each test sets; it keeps what it was asked in order.
class ScriptedSystem : public ComponentSystem {
  public:
    void showStatus(const String& text) override { statuses.push_back(utf8(text)); }
    String errorText(uint32_t code) override {
        auto found = texts.find(code);
        return found == texts.end() ? String() : fromUtf8(found->second);
    }

    uint32_t installMsi(const String& path, int32_t uiLevel) override {
        calls.push_back("msi " + utf8(path) + " " + std::to_string(uiLevel));
        return msiResult;
    }
    void requestRestart() override { restartRequested = true; }

    int writeMachineKey(const String& subKey, const String& text, uint32_t& error) override {
        std::string key = utf8(subKey);
        if (failingKeys.count(key)) {
            error = 5;
            return kRegOpenFailed;
        }
        keys[key] = utf8(text);
        return existingKeys.count(key) ? kRegOpenedExisting : kRegCreated;
    }

    int32_t runRegsvr32(const String& path) override {
        calls.push_back("regsvr32 " + utf8(path));
        auto found = regsvr32Codes.find(utf8(fileName(path)));
        return found == regsvr32Codes.end() ? 0 : found->second;
    }
    GuardedResult registerInProcess(const String& path, ComEntryResult& entry,
                                    int32_t& result) override {
        std::string name = utf8(fileName(path));
        calls.push_back("in-process " + name);
        if (name.find("crash") != std::string::npos) return GuardedResult::Crashed;
        if (name.find("entryless") != std::string::npos) {
            entry = ComEntryResult::NoEntry;
            return GuardedResult::Done;
        }
        entry = ComEntryResult::Called;
        result = name.find("fail") != std::string::npos ? static_cast<int32_t>(0x80040201) : 0;
        return GuardedResult::Done;
    }
    GuardedResult registerTypeLibrary(const String& path, uint32_t& error) override {
        std::string name = utf8(fileName(path));
        calls.push_back("typelib " + name);
        if (name.find("crash") != std::string::npos) return GuardedResult::Crashed;
        if (name.find("bad") != std::string::npos) {
            error = 0x80029C4A;
            return GuardedResult::Failed;
        }
        return GuardedResult::Done;
    }
    void reactivateProgress() override { calls.push_back("reactivate"); }

    DriverApi openDriverApi() override {
        calls.push_back("open setupapi");
        return driverApi;
    }
    GuardedResult copyDriver(const String& path, String& destination, uint32_t& error) override {
        std::string name = utf8(fileName(path));
        calls.push_back("copy " + name);
        auto found = driverOutcomes.find(name);
        if (found == driverOutcomes.end()) {
            destination = fromUtf8("C:\\Windows\\INF\\oem" + std::to_string(nextOem++) + ".inf");
            return GuardedResult::Done;
        }
        const DriverOutcome& outcome = found->second;
        destination = fromUtf8(outcome.destination);
        error = outcome.error;
        return outcome.result;
    }
    void closeDriverApi() override { calls.push_back("close setupapi"); }

    struct DriverOutcome {
        GuardedResult result;
        uint32_t error;
        std::string destination;
    };

    std::map<uint32_t, std::string> texts{{1603, "Fatal error during installation.\r\n"},
                                          {5, "Access is denied.\r\n"},
                                          {0x80040201, "Error in the DLL"},
                                          {0x80029C4A, "Error loading type library/DLL."},
                                          {0xE0000203, "The INF is invalid."}};
    uint32_t msiResult = 0;
    bool restartRequested = false;
    std::set<std::string> failingKeys, existingKeys;
    std::map<std::string, std::string> keys;
    std::map<std::string, int32_t> regsvr32Codes;
    DriverApi driverApi = DriverApi::Ready;
    std::map<std::string, DriverOutcome> driverOutcomes;
    int nextOem = 7;
    std::vector<std::string> statuses;
    std::vector<std::string> calls;
};

std::vector<std::string> lines(const Vector<String>& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.count(); ++i) out.push_back(list[i].c_str());
    return out;
}

std::vector<std::string> deletionLines(const UninstallData& data) {
    std::vector<std::string> out;
    std::string text = testing::bytes(data.deletionText());
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

FileRecord msiRecord(int32_t level, bool remember) {
    FileRecord record;
    record.kind = 11;
    record.uiLevel = level;
    record.options = remember ? kFileOptionRememberPackage : 0;
    return record;
}

TEST(MsiPackage, ResultsDecideTheLogTheErrorListAndTheRecord) {
    const String path = fromUtf8("C:\\Product\\Runtime Ж.msi");
    struct Case {
        uint32_t result;
        bool silent;
        bool remember;
        const char* call;
        const char* log;
        bool recorded;
        bool restart;
        const char* error;
    };
    const Case cases[] = {
        {0, false, true, "msi C:\\Product\\Runtime Ж.msi 5", "OK\r\n", true, false, ""},
        // Whatever level the script asks for, a silent installation shows nothing.
        {0, true, true, "msi C:\\Product\\Runtime Ж.msi 2", "OK\r\n", true, false, ""},
        {0, false, false, "msi C:\\Product\\Runtime Ж.msi 5", "OK\r\n", false, false, ""},
        // Installed, completed by the restart: kept for the uninstaller like any other.
        {3010, false, true, "msi C:\\Product\\Runtime Ж.msi 5",
         "OK, restart required (code 3010)\r\n", true, true, ""},
        {1641, true, true, "msi C:\\Product\\Runtime Ж.msi 2",
         "OK, restart required (code 1641)\r\n", true, true, ""},
        {1603, false, true, "msi C:\\Product\\Runtime Ж.msi 5",
         "FAILED code 1603: Fatal error during installation.\r\n", false, false,
         "FAILED code 1603: Fatal error during installation.\r\n"},
        // A crash inside the library reads as E_UNEXPECTED, in signed decimal.
        {kMsiCrashed, false, true, "msi C:\\Product\\Runtime Ж.msi 5",
         "FAILED code -2147418113: \r\n", false, false, "FAILED code -2147418113: \r\n"},
        {kMsiLibraryMissing, true, true, "msi C:\\Product\\Runtime Ж.msi 2",
         "FAILED code 120: \r\n", false, false, "FAILED code 120: \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + (c.silent ? " silent" : ""));
        ScriptedSystem system;
        system.msiResult = c.result;
        system.texts.erase(120);
        RecordingReporter reporter;
        Vector<String> msiLines;
        installMsiPackage(msiRecord(5, c.remember), path, c.silent, fromUtf8(kMessage77), system,
                          msiLines, reporter);
        EXPECT_EQ(system.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(system.statuses,
                  std::vector<std::string>{"Registering C:\\Product\\Runtime Ж.msi"});
        EXPECT_EQ(reporter.logged,
                  std::string("Installing MSI package \"C:\\Product\\Runtime Ж.msi\"...") + c.log);
        if (*c.error) {
            EXPECT_EQ(
                reporter.errors,
                std::string("Installing MSI package \"C:\\Product\\Runtime ?.msi\"...") + c.error);
        } else {
            EXPECT_EQ(reporter.errors, "");
        }
        // The line keeps the record's level: the uninstaller chooses its own when silent.
        EXPECT_EQ(lines(msiLines),
                  c.recorded ? std::vector<std::string>{"\"|C:\\Product\\Runtime Ж.msi\",5"}
                             : std::vector<std::string>{});
        EXPECT_EQ(system.restartRequested, c.restart);
    }
}

const char* const kClass = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
const std::string kClassKey = std::string("Software\\Classes\\CLSID\\") + kClass;
const std::string kNameSpaceKey =
    std::string(
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\") +
    kClass;

FileRecord appletRecord(const char* label, const char* classId, const char* arguments = "") {
    FileRecord record;
    record.kind = 12;
    record.label = String(label);
    record.auxiliary = String(classId);
    record.arguments = String(arguments);
    return record;
}

TEST(ControlPanelApplet, KeysNameTheAppletAndOnlyKeysItMadeAreRecorded) {
    ScriptedSystem system;
    RecordingReporter reporter;
    UninstallData data;
    const String path = fromUtf8("C:\\Program Files\\Product\\tune.cpl");
    EXPECT_EQ(registerControlPanelApplet(appletRecord("Réglages", kClass, "/page 2"), path,
                                         fromUtf8(kMessage77), system, data, reporter),
              0);
    std::map<std::string, std::string> expected{
        {kClassKey, "Réglages"},
        {kClassKey + "\\DefaultIcon", "C:\\Program Files\\Product\\tune.cpl"},
        {kClassKey + "\\Shell\\Open\\Command", "\"C:\\Program Files\\Product\\tune.cpl\" /page 2"},
        {kNameSpaceKey, "Réglages"}};
    EXPECT_EQ(system.keys, expected);
    EXPECT_EQ(deletionLines(data),
              (std::vector<std::string>{"*\\HKLM\\" + kClassKey, "*\\HKLM\\" + kNameSpaceKey}));
    EXPECT_EQ(system.statuses,
              std::vector<std::string>{"Registering Control Panel extension \"Réglages\""});
    EXPECT_EQ(reporter.logged, "Registering control panel applet \"Réglages\"...OK\r\n");
    EXPECT_EQ(reporter.errors, "");

    // A class key that was there before is someone else's: written, but never recorded.
    ScriptedSystem again;
    again.existingKeys.insert(kClassKey);
    UninstallData secondData;
    RecordingReporter secondReporter;
    registerControlPanelApplet(appletRecord("", kClass), path, fromUtf8(kMessage77), again,
                               secondData, secondReporter);
    EXPECT_EQ(again.keys[kClassKey], "tune.cpl");  // no label: the file's name
    EXPECT_EQ(again.keys[kClassKey + "\\Shell\\Open\\Command"],
              "\"C:\\Program Files\\Product\\tune.cpl\"");
    EXPECT_EQ(deletionLines(secondData), std::vector<std::string>{"*\\HKLM\\" + kNameSpaceKey});
}

TEST(ControlPanelApplet, BadRecordsAndRefusedKeys) {
    const String path = fromUtf8("C:\\P\\tune.cpl");
    struct Case {
        const char* name;
        FileRecord record;
        String path;
        std::set<std::string> failingKeys;
        int code;
        const char* log;
        const char* error;
        size_t recorded;
    };
    const Case cases[] = {
        {"no name", appletRecord("", kClass), String(), {}, kCodeAppletWithoutName, "", "", 0},
        {"no class", appletRecord("Tune", ""), path, {}, kCodeAppletWithoutClass, "", "", 0},
        // Anything but a class identifier could name a key of the system's own.
        {"not a class identifier",
         appletRecord("Tune", "..\\..\\Run"),
         path,
         {},
         0,
         "Registering control panel applet \"Tune\"...FAILED!\r\n\"..\\..\\Run\" is not a class "
         "identifier.\r\n",
         "Control panel applet \"Tune\" not registered: \"..\\..\\Run\" is not a class "
         "identifier.\r\n",
         0},
        {"class key refused",
         appletRecord("Tune", kClass),
         path,
         {kClassKey},
         0,
         "Registering control panel applet \"Tune\"...FAILED!\r\nAccess is denied.\r\n",
         "",
         1},
        {"command refused",
         appletRecord("Tune", kClass),
         path,
         {kClassKey + "\\Shell\\Open\\Command"},
         0,
         "Registering control panel applet \"Tune\"...FAILED!\r\nAccess is denied.\r\n",
         "",
         2},
        {"name space refused",
         appletRecord("Tune", kClass),
         path,
         {kNameSpaceKey},
         0,
         "Registering control panel applet \"Tune\"...FAILED!\r\nAccess is denied.\r\n",
         "",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSystem system;
        system.failingKeys = c.failingKeys;
        RecordingReporter reporter;
        UninstallData data;
        EXPECT_EQ(registerControlPanelApplet(c.record, c.path, fromUtf8(kMessage77), system, data,
                                             reporter),
                  c.code);
        EXPECT_EQ(reporter.logged, c.log);
        EXPECT_EQ(reporter.errors, c.error);
        EXPECT_EQ(deletionLines(data).size(), c.recorded);
        if (c.code != 0 || *c.error) {
            EXPECT_TRUE(system.keys.empty());
        }
    }
}

TEST(ClassIdentifier, OnlyTheRegistryFormIsAccepted) {
    const std::pair<const char*, bool> cases[] = {
        {"{0A1B2C3D-4E5F-6071-8293-a4b5c6d7e8f9}", true},
        {"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", false},
        {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}", false},
        {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\\x", false},
        {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}", false},
        {"{0A1B2C3D4-E5F-6071-8293-A4B5C6D7E8F9}", false},
        {"", false},
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(isClassIdentifier(fromUtf8(text)), accepted) << text;
}

TEST(ComRegistration, RegsvrThenTheServersOwnEntryPoint) {
    ScriptedSystem system;
    system.regsvr32Codes = {
        {"fallback.dll", 3}, {"failing.dll", 5}, {"entryless.dll", 4}, {"crashing.dll", 3}};
    RecordingReporter reporter;
    std::vector<String> servers;
    for (const char* name :
         {"good.dll", "fallback.dll", "failing.dll", "entryless.dll", "crashing.dll"})
        servers.push_back(fromUtf8(std::string("C:\\Windows\\system32\\") + name));
    std::vector<String> libraries{fromUtf8("C:\\Windows\\system32\\types.tlb"),
                                  fromUtf8("C:\\Windows\\system32\\bad.tlb"),
                                  fromUtf8("C:\\Windows\\system32\\crash.tlb")};
    registerComServers(servers, libraries, fromUtf8(kMessage77), system, reporter);
    EXPECT_EQ(system.calls,
              (std::vector<std::string>{
                  "regsvr32 C:\\Windows\\system32\\good.dll",
                  "regsvr32 C:\\Windows\\system32\\fallback.dll", "in-process fallback.dll",
                  "regsvr32 C:\\Windows\\system32\\failing.dll", "in-process failing.dll",
                  "regsvr32 C:\\Windows\\system32\\entryless.dll", "in-process entryless.dll",
                  "regsvr32 C:\\Windows\\system32\\crashing.dll", "in-process crashing.dll",
                  "typelib types.tlb", "typelib bad.tlb", "typelib crash.tlb", "reactivate"}));
    EXPECT_EQ(reporter.logged,
              "Registering COM File \"C:\\Windows\\system32\\good.dll\"...OK\r\n"
              "Registering COM File \"C:\\Windows\\system32\\fallback.dll\"...OK\r\n"
              "Registering COM File \"C:\\Windows\\system32\\failing.dll\"...FAILED, code "
              "0x80040201\r\n"
              "Registering COM File \"C:\\Windows\\system32\\entryless.dll\"...FAILED, code 4\r\n"
              "Registering COM File \"C:\\Windows\\system32\\crashing.dll\"...CRASHED!\r\n"
              "Registering Type Library \"C:\\Windows\\system32\\types.tlb\"...OK\r\n"
              "Registering Type Library \"C:\\Windows\\system32\\bad.tlb\"...FAILED\r\n"
              "Error loading type library/DLL.\r\n"
              "Registering Type Library \"C:\\Windows\\system32\\crash.tlb\"...CRASHED!\r\n");
    EXPECT_EQ(reporter.errors,
              "Failed to register COM file failing.dll, code 0x80040201: Error in the DLL\r\n"
              "Crashed while registering COM file crashing.dll\r\n"
              "Crashed while registering TLB file crash.tlb\r\n");
    EXPECT_EQ(system.statuses.size(), 8u);
    EXPECT_EQ(system.statuses[0], "Registering C:\\Windows\\system32\\good.dll");

    ScriptedSystem idle;
    registerComServers({}, {}, fromUtf8(kMessage77), idle, reporter);
    EXPECT_TRUE(idle.calls.empty());
}

TEST(DriverPackages, OnlyPackagesThisInstallationAddedAreRecorded) {
    ScriptedSystem system;
    system.driverOutcomes = {
        {"present.inf",
         {GuardedResult::Failed, kDriverAlreadyInStore, "C:\\Windows\\INF\\oem3.inf"}},
        {"unnamed.inf", {GuardedResult::Done, 0, ""}},
        {"unsigned.inf", {GuardedResult::Failed, kDriverUnsignedCode, ""}},
        {"invalid.inf", {GuardedResult::Failed, 0xE0000203, ""}},
        {"crash.inf", {GuardedResult::Crashed, 0, ""}},
    };
    RecordingReporter reporter;
    Vector<String> infLines;
    std::vector<String> drivers;
    for (const char* name :
         {"new.inf", "present.inf", "unnamed.inf", "unsigned.inf", "invalid.inf", "crash.inf"})
        drivers.push_back(fromUtf8(std::string("C:\\P\\") + name));
    installDrivers(drivers, fromUtf8(kMessage77), system, infLines, reporter);
    EXPECT_EQ(lines(infLines), std::vector<std::string>{"C:\\Windows\\INF\\oem7.inf"});
    EXPECT_EQ(reporter.logged,
              "\r\n"
              "Installing driver \"C:\\P\\new.inf\"...OK\r\nFinal driver location: "
              "C:\\Windows\\INF\\oem7.inf\r\n"
              "Installing driver \"C:\\P\\present.inf\"...OK\r\nAlready in the driver store as "
              "C:\\Windows\\INF\\oem3.inf; it is not removed with the product.\r\n"
              "Installing driver \"C:\\P\\unnamed.inf\"...OK, but resulting filepath is "
              "unknown\r\n"
              "Installing driver \"C:\\P\\unsigned.inf\"...FAILED!  Code 0xE000022F: The INF "
              "does not contain digital signature information.\r\n"
              "Installing driver \"C:\\P\\invalid.inf\"...FAILED!  Code 0xE0000203: The INF is "
              "invalid.\r\n"
              "Installing driver \"C:\\P\\crash.inf\"...CRASHED!\r\n");
    EXPECT_EQ(reporter.errors, "");
    EXPECT_EQ(system.calls.front(), "open setupapi");
    EXPECT_EQ(system.calls.back(), "close setupapi");
    EXPECT_EQ(system.statuses.size(), 6u);
}

TEST(DriverPackages, AMissingSetupApiIsLoggedOnce) {
    const std::pair<DriverApi, const char*> cases[] = {
        {DriverApi::NoLibrary, "Cannot install INF files...unable to open Setupapi.dll\r\n"},
        {DriverApi::NoFunction,
         "Cannot install INF files...unable to link to SetupCopyOEMInf()\r\n"},
    };
    for (const auto& [api, log] : cases) {
        ScriptedSystem system;
        system.driverApi = api;
        RecordingReporter reporter;
        Vector<String> infLines;
        installDrivers({fromUtf8("C:\\P\\a.inf"), fromUtf8("C:\\P\\b.inf")}, fromUtf8(kMessage77),
                       system, infLines, reporter);
        EXPECT_EQ(reporter.logged, log);
        EXPECT_EQ(system.calls, std::vector<std::string>{"open setupapi"});
        EXPECT_EQ(infLines.count(), 0);
    }
    ScriptedSystem idle;
    RecordingReporter reporter;
    Vector<String> infLines;
    installDrivers({}, fromUtf8(kMessage77), idle, infLines, reporter);
    EXPECT_TRUE(idle.calls.empty());
}

}  // namespace
}  // namespace tessarin
