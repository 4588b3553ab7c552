// The running system's side of the firewall exception removal.
#include "core/firewall_win.h"
#include "uninstall/firewall_removal.h"

namespace tessarin {
namespace {

class RunningSystem : public FirewallRemovalSystem {
  public:
    int32_t connect() override { return session_.connect(); }

    int32_t removePort(int32_t port, bool udp) override {
        return session_.removePort(port, udp ? kFirewallUdp : kFirewallTcp);
    }

    int32_t removeProgram(const String& path) override { return session_.removeProgram(path); }

    void release() override { session_.release(); }

  private:
    GuardedFirewallSession session_;
};

}  // namespace

void RemoveFirewallExceptions(const Vector<String>& lines, const String& installDir,
                              const PathVariableValues& values, Reporter& reporter) {
    RunningSystem system;
    removeFirewallExceptions(lines, installDir, values, system, reporter);
}

}  // namespace tessarin
