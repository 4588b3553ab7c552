// Firewall exceptions: the install script's firewall list opens ports and authorizes programs in
// the firewall's current profile. Each line has four fields separated by ";": a port number or a
// program path (path variables allowed, relative paths taken in the install folder), the
// exception's name (empty: the product's name), the protocol bits of a port (1 TCP, 2 UDP) and
// a mark that keeps the exception after uninstallation when it holds a "1".
//
// Only what this installation adds is recorded for the uninstaller: an exception that was there
// before belongs to someone else and stays. Every line is checked before the firewall is touched,
// so a damaged list stops the installation with nothing opened. Failures are logged only.
//
// The lines and the decisions are portable (firewall_exceptions.cpp); the firewall's COM objects
// are called in firewall_exceptions_win.cpp, each call under the crash guard.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"
#include "services/firewall_list.h"
#include "services/path_variables.h"
#include "services/reporter.h"

namespace tessarin {

// ProductFlags2: no firewall exceptions on a portable installation.
inline constexpr uint32_t kFlags2NoPortableFirewall = 0x00080000;

// Corruption code of a line with other than four fields.
inline constexpr int kCodeFirewallLine = 90;

// Results of the firewall side besides its own codes: a port number outside 1 to 65535 (the
// port cannot be set), protocol bits that name neither TCP nor UDP (the protocol cannot be set),
// a program that is missing or not named (the exception cannot be added).
inline constexpr int32_t kFirewallBadPort = 19;
inline constexpr int32_t kFirewallBadProtocol = 20;
inline constexpr int32_t kFirewallNoFile = 13;
// The result of a call that crashed; a crashed connection ends the step without a word.
inline constexpr int32_t kFirewallCallCrashed = 27;

// What the step asks of the firewall and the file system. Paths and names are UTF-16.
class FirewallExceptionSystem {
  public:
    virtual ~FirewallExceptionSystem() = default;
    // Results are the firewall's codes: 0 success.
    virtual int32_t connect() = 0;
    // Whether the profile already holds the exception (false also when it cannot tell).
    virtual bool portOpen(int32_t port, bool udp) = 0;
    virtual int32_t openPort(int32_t port, bool udp, const String& name) = 0;
    virtual bool programAuthorized(const String& path) = 0;
    virtual int32_t authorizeProgram(const String& path, const String& name) = 0;
    virtual bool fileExists(const String& path) = 0;
    virtual void release() = 0;
};

// Whether the step runs for a non-empty list.
bool firewallStepRuns(bool portable, uint32_t productFlags2);

// The lines of the list that name an exception (8-bit, without their line breaks): a line ends
// at CR, LF or CR LF; empty and blank lines are passed over. Zero, or kCodeFirewallLine when a
// line has other than four fields (lines then holds what was read up to it).
int firewallListLines(const String& text, Vector<String>& lines);

// Adds the exceptions of the list in order and appends the "[Firewall]" line of each one this
// installation added, and that is not marked to stay, to recorded (8-bit, without line break): a
// port line lists only the protocols added. productName (UTF-16) names the exceptions without a
// name. Returns kCodeFirewallLine, having touched nothing, when a line is malformed; otherwise 0.
int addFirewallExceptions(const String& text, const String& productName, const String& installDir,
                          const PathVariableValues& values, FirewallExceptionSystem& system,
                          Vector<String>& recorded, Reporter& reporter);

// ---- The running installation (Windows) --------------------------------------------------

// The running system's firewall, each call under the crash guard. COM must be initialised on
// the thread.
FirewallExceptionSystem& runningFirewallSystem();

// The install step: the script's firewall list into the firewall and the uninstall record; a
// damaged list raises the corruption.
void AddFirewallExceptions();

}  // namespace tessarin
