// Adding firewall exceptions through the prefix's firewall objects (Wine's hnetcfg). Wine
// connects to the manager, its policy and its current profile and accepts every new port and
// program, but its collections keep nothing: asked afterwards they hold no port and no program.
// So the test shows the step's calls succeeding, its log lines and what it records for the
// uninstaller and for a stop. That an exception someone else made is left out of the record, and
// that the exceptions really stand in the Windows Firewall, could not be exercised here; the
// native tests show the first over a firewall that keeps what it is given.
#include "actions/firewall_exceptions.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include <string>

#include "actions/rollback.h"
#include "memory_log_body.h"
#include "package/install_script.h"
#include "scratch_folder.h"
#include "services/uninstall_data.h"
#include "setup/rollback.h"
#include "test_text.h"

namespace tessarin {
namespace {

using testing::S;
using testing::ScratchFolder;
using testing::utf8;

std::string joined(const Vector<String>& lines) {
    std::string out;
    for (const String& line : lines) out += std::string(out.empty() ? "" : "|") + line.c_str();
    return out;
}

class FirewallExceptionsOnThePrefix : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        InstallScript& script = installScript();
        saved_.ProductName = script.ProductName;
        saved_.InstallDir = script.InstallDir;
        saved_.FirewallText = script.FirewallText;
        saved_.UninstallDir = script.UninstallDir;
        saved_.SharedDir = script.SharedDir;
        script.UninstallDir = String();
        script.SharedDir = String();
        uninstallData().clear();
        installRollback() = InstallRollback();
    }
    void TearDown() override {
        InstallScript& script = installScript();
        script.ProductName = saved_.ProductName;
        script.InstallDir = saved_.InstallDir;
        script.FirewallText = saved_.FirewallText;
        script.UninstallDir = saved_.UninstallDir;
        script.SharedDir = saved_.SharedDir;
        uninstallData().clear();
        installRollback() = InstallRollback();
        CoUninitialize();
    }

  private:
    InstallScript saved_;
};

TEST_F(FirewallExceptionsOnThePrefix, PortsAndProgramsAreAddedLoggedAndRecorded) {
    ScratchFolder folder(u"firewall");
    ASSERT_TRUE(testing::put(folder / u"tool.exe", "MZ"));
    InstallScript& script = installScript();
    script.ProductName = S(u"Firewall Probe");
    script.InstallDir = S(folder.path());
    script.FirewallText =
        String("8123;Probe;3;\r\ntool.exe;;0;\r\nmissing.exe;Gone;0;\r\n8124;Kept;1;1\r\n");
    testing::BodyScope log;

    AddFirewallExceptions();

    const std::string dir = utf8(S(folder.path()));
    EXPECT_EQ(std::string(log.body.text.c_str(), log.body.text.length()),
              "Added firewall exception: TCP port 8123\r\n"
              "Added firewall exception: UDP port 8123\r\n"
              "Added firewall exception: " +
                  dir +
                  "\\tool.exe\r\n"
                  "Failed to add firewall exception for \"" +
                  dir +
                  "\\missing.exe\": file does not exist\r\n"
                  "Added firewall exception: TCP port 8124\r\n");
    EXPECT_EQ(joined(uninstallData().firewall), "8123;Probe;3;|tool.exe;;0;");
    EXPECT_EQ(joined(installRollback().firewallExceptions), "8123;Probe;3;|tool.exe;;0;");
}

// A stop before the installation stands takes back what it added, through the uninstaller's own
// removal: Wine removes the program and refuses the ports (code 14), as it does for the
// uninstaller.
TEST_F(FirewallExceptionsOnThePrefix, AStoppedInstallationTakesItsExceptionsBack) {
    ScratchFolder folder(u"firewall");
    ASSERT_TRUE(testing::put(folder / u"tool.exe", "MZ"));
    InstallScript& script = installScript();
    script.ProductName = S(u"Firewall Probe");
    script.InstallDir = S(folder.path());
    script.FirewallText = String("8123;Probe;1;\r\ntool.exe;;0;\r\n");
    testing::BodyScope log;
    ArmRollback();
    AddFirewallExceptions();
    log.body.text.clear();

    RollBackInstallation();

    const std::string dir = utf8(S(folder.path()));
    EXPECT_EQ(std::string(log.body.text.c_str(), log.body.text.length()),
              "Failed to remove firewall exception: TCP port 8123, code 14\r\n"
              "Removed firewall exception: " +
                  dir + "\\tool.exe\r\n");
    EXPECT_TRUE(testing::present(folder / u"tool.exe"));
}

}  // namespace
}  // namespace tessarin
