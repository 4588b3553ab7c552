#include "actions/firewall_exceptions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actions/pre_install.h"
#include "package/install_script.h"
#include "recording_reporter.h"
#include "setup/install_sequence.h"
#include "test_text.h"
#include "uninstall/firewall_removal.h"

namespace tessarin {
namespace {

using testing::fromUtf8;
using testing::RecordingReporter;
using testing::utf8;

class FolderValues : public PathVariableValues {
  public:
    String value(PathVariable variable) const override {
        return variable == PathVariable::SystemDir ? fromUtf8("C:\\Windows\\system32") : String();
    }
    bool expandEnvironment(String&) const override { return false; }
};

// A firewall that keeps its exceptions as text ("tcp 80", "program C:\App\app.exe"), serving
// both the installation and the uninstaller's removal. Calls are recorded; those in refused
// answer 12.
class FakeFirewall : public FirewallExceptionSystem, public FirewallRemovalSystem {
  public:
    int32_t connect() override {
        calls.push_back("connect");
        return connectResult;
    }
    bool portOpen(int32_t port, bool udp) override { return held.count(portKey(port, udp)) != 0; }
    int32_t openPort(int32_t port, bool udp, const String& name) override {
        return add(portKey(port, udp), name);
    }
    bool programAuthorized(const String& path) override {
        return held.count("program " + utf8(path)) != 0;
    }
    int32_t authorizeProgram(const String& path, const String& name) override {
        return add("program " + utf8(path), name);
    }
    bool fileExists(const String& path) override { return files.count(utf8(path)) != 0; }
    int32_t removePort(int32_t port, bool udp) override { return remove(portKey(port, udp)); }
    int32_t removeProgram(const String& path) override { return remove("program " + utf8(path)); }
    void release() override { calls.push_back("release"); }

    int32_t connectResult = 0;
    std::set<std::string> held;
    std::set<std::string> files;
    std::set<std::string> refused;
    std::vector<std::string> calls;

  private:
    static std::string portKey(int32_t port, bool udp) {
        return std::string(udp ? "udp " : "tcp ") + std::to_string(port);
    }
    int32_t add(const std::string& key, const String& name) {
        calls.push_back("add " + key + " as " + utf8(name));
        if (refused.count(key)) return 12;
        held.insert(key);
        return 0;
    }
    int32_t remove(const std::string& key) {
        calls.push_back("remove " + key);
        return held.erase(key) ? 0 : 14;
    }
};

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "|") + p;
    return out;
}

std::string joined(const Vector<String>& lines) {
    std::vector<std::string> parts;
    for (const String& line : lines) parts.push_back(line.c_str());
    return joined(parts);
}

const char* kInstallDir = "C:\\App";

int add(const std::string& text, FakeFirewall& firewall, Vector<String>& recorded,
        RecordingReporter& reporter) {
    FolderValues values;
    return addFirewallExceptions(String(text.c_str()), fromUtf8("Product"), fromUtf8(kInstallDir),
                                 values, firewall, recorded, reporter);
}

TEST(FirewallExceptions, EachLineAddsWhatIsMissingAndRecordsOnlyThat) {
    struct Case {
        const char* text;
        std::set<std::string> before;  // exceptions the firewall holds already
        std::set<std::string> refused;
        const char* log;
        const char* recorded;  // "|" between lines
        const char* calls;     // the adding calls between connect and release
    } cases[] = {
        // Lines end at CR LF, CR or LF; blank lines (the list's closing line break) are passed.
        {"80;Web;1;\r\n\r\n5000;;2;\r\n  \n",
         {},
         {},
         "Added firewall exception: TCP port 80\r\n"
         "Added firewall exception: UDP port 5000\r\n",
         "80;Web;1;|5000;;2;",
         "add tcp 80 as Web|add udp 5000 as Product"},
        {"80;Web;3;\r21;Ftp;1;\n",
         {},
         {},
         nullptr,
         "80;Web;3;|21;Ftp;1;",
         "add tcp 80 as Web|add udp 80 as Web|add tcp 21 as Ftp"},
        // Someone else's exception stays theirs: only the protocol added is listed.
        {"80;Web;3;\r\n",
         {"tcp 80"},
         {},
         "Firewall exception already present: TCP port 80\r\n"
         "Added firewall exception: UDP port 80\r\n",
         "80;Web;2;",
         "add udp 80 as Web"},
        {"80;Web;3;\r\n",
         {"tcp 80", "udp 80"},
         {},
         "Firewall exception already present: TCP port 80\r\n"
         "Firewall exception already present: UDP port 80\r\n",
         "",
         ""},
        // A failed protocol is not listed; the one that opened is.
        {"80;Web;3;\r\n",
         {},
         {"udp 80"},
         "Added firewall exception: TCP port 80\r\n"
         "Failed to open firewall port 80, code 12\r\n",
         "80;Web;1;",
         "add tcp 80 as Web|add udp 80 as Web"},
        {"80;Web;3;\r\n",
         {},
         {"tcp 80", "udp 80"},
         nullptr,
         "",
         "add tcp 80 as Web|add udp 80 as Web"},
        // Ports and protocols the firewall cannot take are refused before it is asked.
        {"0;Web;1;\r\n70000;Web;1;\r\n80;Web;0;\r\n81;Web;4;\r\n82;Web;;\r\n",
         {},
         {},
         "Failed to open firewall port 0, code 19\r\n"
         "Failed to open firewall port 70000, code 19\r\n"
         "Failed to open firewall port 80, code 20\r\n"
         "Failed to open firewall port 81, code 20\r\n"
         "Failed to open firewall port 82, code 20\r\n",
         "",
         ""},
        // A "1" in the fourth field keeps the exception after uninstallation: added, not listed.
        {"443;Web;1;1\r\nbin\\app.exe;App;;x1\r\n",
         {},
         {},
         "Added firewall exception: TCP port 443\r\n"
         "Added firewall exception: C:\\App\\bin\\app.exe\r\n",
         "",
         "add tcp 443 as Web|add program C:\\App\\bin\\app.exe as App"},
        // Programs: relative to the install folder, variables expanded, the line as written.
        {"bin\\app.exe;;0;\r\n%SystemDir%\\svc.exe;Svc;7;0\r\n",
         {},
         {},
         "Added firewall exception: C:\\App\\bin\\app.exe\r\n"
         "Added firewall exception: C:\\Windows\\system32\\svc.exe\r\n",
         "bin\\app.exe;;0;|%SystemDir%\\svc.exe;Svc;7;0",
         "add program C:\\App\\bin\\app.exe as Product|add program C:\\Windows\\system32\\svc.exe "
         "as Svc"},
        {"missing.exe;App;0;\r\n;App;0;\r\n  ;App;0;\r\nbin\\app.exe;App;0;\r\n",
         {"program C:\\App\\bin\\app.exe"},
         {},
         "Failed to add firewall exception for \"C:\\App\\missing.exe\": file does not exist\r\n"
         "Failed to add firewall exception for \"\", code 13\r\n"
         "Failed to add firewall exception for \"  \", code 13\r\n"
         "Firewall exception already present: C:\\App\\bin\\app.exe\r\n",
         "",
         ""},
        {"bin\\app.exe;App;0;\r\n",
         {},
         {"program C:\\App\\bin\\app.exe"},
         "Failed to add firewall exception for \"C:\\App\\bin\\app.exe\", code 12\r\n",
         "",
         "add program C:\\App\\bin\\app.exe as App"},
    };
    for (const Case& c : cases) {
        FakeFirewall firewall;
        firewall.held = c.before;
        firewall.refused = c.refused;
        firewall.files = {"C:\\App\\bin\\app.exe", "C:\\Windows\\system32\\svc.exe"};
        Vector<String> recorded;
        RecordingReporter reporter;

        EXPECT_EQ(add(c.text, firewall, recorded, reporter), 0) << c.text;

        if (c.log != nullptr) {
            EXPECT_EQ(reporter.logged, c.log) << c.text;
        }
        EXPECT_EQ(joined(recorded), c.recorded) << c.text;
        std::string calls = std::string("connect|") + c.calls + (*c.calls ? "|" : "") + "release";
        EXPECT_EQ(joined(firewall.calls), calls) << c.text;
        EXPECT_EQ(reporter.errors, "") << c.text;
    }
}

// A damaged line anywhere stops the list before the firewall is touched, so nothing is opened
// that the record would not hold.
TEST(FirewallExceptions, ALineWithoutFourFieldsIsCorruptionWithNothingOpened) {
    for (const char* text : {"80;Web;1;\r\n21;Ftp;1\r\n", "80;Web;1;\r\n21;Ftp;1;;\r\n",
                             "bin\\app.exe\r\n", "80;Web;1;\r\n\r\nx\r\n"}) {
        FakeFirewall firewall;
        firewall.files = {"C:\\App\\bin\\app.exe"};
        Vector<String> recorded;
        RecordingReporter reporter;
        EXPECT_EQ(add(text, firewall, recorded, reporter), kCodeFirewallLine) << text;
        EXPECT_TRUE(firewall.calls.empty()) << text;
        EXPECT_TRUE(firewall.held.empty()) << text;
        EXPECT_EQ(recorded.count(), 0) << text;
        EXPECT_EQ(reporter.logged, "") << text;
    }
}

TEST(FirewallExceptions, AFailedConnectionIsLoggedACrashedOneIsSilentABlankListConnectsNot) {
    struct Case {
        int32_t connectResult;
        const char* log;
    } cases[] = {{2, "Failed to connect to the firewall service: code 2\r\n"},
                 {kFirewallCallCrashed, ""}};
    for (const Case& c : cases) {
        FakeFirewall firewall;
        firewall.connectResult = c.connectResult;
        Vector<String> recorded;
        RecordingReporter reporter;
        EXPECT_EQ(add("80;Web;3;\r\n", firewall, recorded, reporter), 0);
        EXPECT_EQ(joined(firewall.calls), "connect");
        EXPECT_EQ(reporter.logged, c.log);
        EXPECT_EQ(recorded.count(), 0);
    }
    FakeFirewall untouched;
    Vector<String> recorded;
    RecordingReporter reporter;
    EXPECT_EQ(add("\r\n \r\n", untouched, recorded, reporter), 0);
    EXPECT_TRUE(untouched.calls.empty());
}

// What the installation records, the uninstaller's removal takes away again, and no more: the
// firewall ends as it was before the installation.
TEST(FirewallExceptions, TheUninstallerRemovesExactlyWhatTheInstallationAdded) {
    FakeFirewall firewall;
    firewall.held = {"tcp 80", "program C:\\Windows\\system32\\svc.exe", "udp 9999"};
    firewall.files = {"C:\\App\\bin\\app.exe", "C:\\Windows\\system32\\svc.exe"};
    const std::set<std::string> before = firewall.held;
    Vector<String> recorded;
    RecordingReporter reporter;
    ASSERT_EQ(add("80;Web;3;\r\n8080;;1;\r\n8081;Stays;3;1\r\nbin\\app.exe;App;0;\r\n"
                  "%SystemDir%\\svc.exe;Svc;0;\r\n",
                  firewall, recorded, reporter),
              0);
    EXPECT_EQ(firewall.held.size(), before.size() + 5);

    FolderValues values;
    removeFirewallExceptions(recorded, fromUtf8(kInstallDir), values, firewall, reporter);

    std::set<std::string> expected = before;
    expected.insert({"tcp 8081", "udp 8081"});  // marked to stay
    EXPECT_EQ(firewall.held, expected);
    EXPECT_EQ(reporter.logged.find("Failed"), std::string::npos) << reporter.logged;
}

TEST(FirewallExceptions, APortableInstallationSkipsTheStepWhenTheScriptSaysSo) {
    struct Case {
        const char* text;
        bool portable;
        uint32_t flags2;
        bool runs;
    } cases[] = {
        {"80;Web;1;\r\n", false, kFlags2NoPortableFirewall, true},
        {"80;Web;1;\r\n", true, 0, true},
        {"80;Web;1;\r\n", true, kFlags2NoPortableFirewall, false},
        {"", false, 0, false},
    };
    InstallScript& script = installScript();
    const String text = script.FirewallText;
    const uint32_t flags2 = script.ProductFlags2;
    for (const Case& c : cases) {
        script.FirewallText = String(c.text);
        script.ProductFlags2 = c.flags2;
        preInstallState().portable = c.portable;
        EXPECT_EQ(firewallGiven(), c.runs) << c.text << c.portable << c.flags2;
    }
    script.FirewallText = text;
    script.ProductFlags2 = flags2;
    preInstallState().portable = false;
}

}  // namespace
}  // namespace tessarin
