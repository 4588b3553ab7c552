// The running system's side of the firewall exceptions.
#include "actions/firewall_exceptions.h"
#include "actions/rollback.h"
#include "core/crash_guard.h"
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

// Every call goes through the firewall's COM objects, which belong to the system or to a
// third-party firewall that replaces them: a crash there is reported as kFirewallCrashed (a
// query that crashes answers false).
class RunningSystem : public FirewallExceptionSystem {
  public:
    int32_t connect() override {
        return guarded([](Call& c) { c.result = c.session->connect(); });
    }

    bool portOpen(int32_t port, bool udp) override {
        setPort(port, udp);
        return guarded([](Call& c) {
                   c.result = c.session->portOpen(c.system->port_, c.system->protocol_) ? 1 : 0;
               }) == 1;
    }

    int32_t openPort(int32_t port, bool udp, const String& name) override {
        setPort(port, udp);
        name_ = &name;
        return guarded([](Call& c) {
            c.result = c.session->openPort(c.system->port_, c.system->protocol_, *c.system->name_);
        });
    }

    bool programAuthorized(const String& path) override {
        path_ = &path;
        return guarded([](Call& c) {
                   c.result = c.session->programAuthorized(*c.system->path_) ? 1 : 0;
               }) == 1;
    }

    int32_t authorizeProgram(const String& path, const String& name) override {
        path_ = &path;
        name_ = &name;
        return guarded([](Call& c) {
            c.result = c.session->authorizeProgram(*c.system->path_, *c.system->name_);
        });
    }

    bool fileExists(const String& path) override { return tessarin::fileExists(path); }

    void release() override {
        guarded([](Call& c) { c.session->release(); });
    }

  private:
    struct Call {
        RunningSystem* system;
        FirewallSession* session;
        void (*body)(Call&);
        int32_t result = kFirewallCrashed;
    };

    void setPort(int32_t port, bool udp) {
        port_ = port;
        protocol_ = udp ? kFirewallUdp : kFirewallTcp;
    }

    int32_t guarded(void (*body)(Call&)) {
        Call call{this, &session_, body};
        runGuarded(
            [](void* context) {
                auto* c = static_cast<Call*>(context);
                c->body(*c);
            },
            &call);
        return call.result;
    }

    FirewallSession session_;
    int32_t port_ = 0;
    int32_t protocol_ = 0;
    const String* path_ = nullptr;
    const String* name_ = nullptr;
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
