// The running system's side of the firewall exceptions.
#include "actions/firewall_exceptions.h"
#include "actions/rollback.h"
#include "core/file_system.h"
#include "core/firewall_win.h"
#include "package/install_script.h"
#include "package/payload.h"
#include "services/log_reports.h"
#include "services/uninstall_data.h"

namespace tessarin {
namespace {

static_assert(kFirewallCallCrashed == kFirewallCrashed);
static_assert(kFirewallNoFile == kFirewallNotAdded);

class RunningSystem : public FirewallExceptionSystem {
  public:
    int32_t connect() override { return session_.connect(); }

    bool portOpen(int32_t port, bool udp) override {
        return session_.portOpen(port, udp ? kFirewallUdp : kFirewallTcp);
    }

    int32_t openPort(int32_t port, bool udp, const String& name) override {
        return session_.openPort(port, udp ? kFirewallUdp : kFirewallTcp, name);
    }

    bool programAuthorized(const String& path) override { return session_.programAuthorized(path); }

    int32_t authorizeProgram(const String& path, const String& name) override {
        return session_.authorizeProgram(path, name);
    }

    bool fileExists(const String& path) override { return tessarin::fileExists(path); }

    void release() override { session_.release(); }

  private:
    GuardedFirewallSession session_;
};

}  // namespace

FirewallExceptionSystem& runningFirewallSystem() {
    static RunningSystem system;
    return system;
}

void AddFirewallExceptions() {
    const InstallScript& script = installScript();
    FirewallExceptionSystem& system = runningFirewallSystem();
    InstallLogReporter reporter;
    Vector<String> added;
    int code = addFirewallExceptions(script.FirewallText, script.ProductName, script.InstallDir,
                                     systemPathVariableValues(), system, added, reporter);
    if (code != 0) raiseCorruption(code);
    // Until the installation stands, a stop takes the exceptions back.
    for (int32_t i = 0; i < added.count(); ++i) {
        uninstallData().firewall.append(added[i]);
        installRollback().firewallExceptions.append(added[i]);
    }
}

}  // namespace tessarin
