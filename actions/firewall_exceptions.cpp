#include "actions/firewall_exceptions.h"

#include <cstring>

#include "core/convert.h"
#include "core/format.h"

namespace tessarin {

namespace {

constexpr uint32_t kTcp = 1;
constexpr uint32_t kUdp = 2;

// The line with its third field replaced by the protocol bits.
String withProtocols(const Vector<String>& fields, uint32_t protocols) {
    String line = fields[0];
    line.append(";");
    line.append(fields[1]);
    line.append(";");
    appendDecimal(line, protocols);
    line.append(";");
    line.append(fields[3]);
    return line;
}

const char16_t* protocolName(bool udp) {
    return udp ? u"UDP" : u"TCP";
}

// Opens the port for each protocol asked for that is not open yet: the protocols added.
uint32_t openPort(const Vector<String>& fields, const String& name, FirewallExceptionSystem& system,
                  Reporter& reporter) {
    int64_t port = 0;
    if (!parseDecimal(fields[0], 65535, port) || port < 1) {
        reporter.log(formatWide(u"Failed to open firewall port %hs, code %d\r\n", fields[0].c_str(),
                                kFirewallBadPort));
        return 0;
    }
    int64_t bits = 0;
    if (!parseDecimal(fields[2], INT32_MAX, bits)) bits = 0;
    if ((bits & (kTcp | kUdp)) == 0) {
        reporter.log(formatWide(u"Failed to open firewall port %d, code %d\r\n",
                                static_cast<int32_t>(port), kFirewallBadProtocol));
        return 0;
    }
    uint32_t added = 0;
    for (uint32_t protocol : {kTcp, kUdp}) {
        if ((bits & protocol) == 0) continue;
        bool udp = protocol == kUdp;
        int32_t number = static_cast<int32_t>(port);
        if (system.portOpen(number, udp)) {
            reporter.log(formatWide(u"Firewall exception already present: %s port %d\r\n",
                                    protocolName(udp), number));
            continue;
        }
        int32_t result = system.openPort(number, udp, name);
        if (result == 0) {
            reporter.log(
                formatWide(u"Added firewall exception: %s port %d\r\n", protocolName(udp), number));
            added |= protocol;
        } else {
            reporter.log(
                formatWide(u"Failed to open firewall port %d, code %d\r\n", number, result));
        }
    }
    return added;
}

// Authorizes the program when it exists and is not authorized yet: whether it was added.
bool authorizeProgram(const String& field, const String& name, const String& installDir,
                      const PathVariableValues& values, FirewallExceptionSystem& system,
                      Reporter& reporter) {
    String program;
    pathToWide(field.c_str(), field.length(), program);
    if (isBlankWide(program)) {
        // An empty path would name the install folder itself.
        reporter.log(formatWide(u"Failed to add firewall exception for \"%s\", code %d\r\n",
                                program.w_str(), kFirewallNoFile));
        return false;
    }
    String path = firewallProgramPath(program, installDir, values);
    if (!system.fileExists(path)) {
        reporter.log(formatWide(
            u"Failed to add firewall exception for \"%s\": file does not exist\r\n", path.w_str()));
        return false;
    }
    if (system.programAuthorized(path)) {
        reporter.log(formatWide(u"Firewall exception already present: %s\r\n", path.w_str()));
        return false;
    }
    int32_t result = system.authorizeProgram(path, name);
    if (result != 0) {
        reporter.log(formatWide(u"Failed to add firewall exception for \"%s\", code %d\r\n",
                                path.w_str(), result));
        return false;
    }
    reporter.log(formatWide(u"Added firewall exception: %s\r\n", path.w_str()));
    return true;
}

}  // namespace

bool firewallStepRuns(bool portable, uint32_t productFlags2) {
    return !(portable && (productFlags2 & kFlags2NoPortableFirewall));
}

int firewallListLines(const String& text, Vector<String>& lines) {
    const char* s = text.c_str();
    int32_t n = text.length();
    for (int32_t start = 0, i = 0; i <= n; ++i) {
        if (i < n && s[i] != '\r' && s[i] != '\n') continue;
        String line(s + start, i - start);
        String trimmed = line;
        trimmed.trim(" \t");
        if (!trimmed.empty()) {
            if (firewallFields(line).count() != 4) return kCodeFirewallLine;
            lines.append(line);
        }
        start = i + 1;
    }
    return 0;
}

int addFirewallExceptions(const String& text, const String& productName, const String& installDir,
                          const PathVariableValues& values, FirewallExceptionSystem& system,
                          Vector<String>& recorded, Reporter& reporter) {
    Vector<String> lines;
    int code = firewallListLines(text, lines);
    if (code != 0) return code;
    if (lines.count() == 0) return 0;
    int32_t connection = system.connect();
    if (connection == kFirewallCallCrashed) return 0;
    if (connection != 0) {
        reporter.log(
            formatWide(u"Failed to connect to the firewall service: code %d\r\n", connection));
        return 0;
    }
    for (int32_t i = 0; i < lines.count(); ++i) {
        Vector<String> fields = firewallFields(lines[i]);
        String name = productName;
        if (!fields[1].empty()) {
            String given;
            if (toWide(fields[1].c_str(), fields[1].length(), given)) name = given;
        }
        bool stays = std::memchr(fields[3].c_str(), '1', fields[3].length()) != nullptr;
        if (isFirewallPortField(fields[0])) {
            uint32_t added = openPort(fields, name, system, reporter);
            if (added == 0 || stays) continue;
            int64_t asked = 0;
            bool verbatim = parseDecimal(fields[2], INT32_MAX, asked) && asked == added;
            recorded.append(verbatim ? lines[i] : withProtocols(fields, added));
            continue;
        }
        if (authorizeProgram(fields[0], name, installDir, values, system, reporter) && !stays) {
            recorded.append(lines[i]);
        }
    }
    system.release();
    return 0;
}

}  // namespace tessarin
