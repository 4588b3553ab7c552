#include "services/firewall_list.h"

#include "core/path.h"

namespace tessarin {

Vector<String> firewallFields(const String& line) {
    Vector<String> fields;
    const char* s = line.c_str();
    int32_t start = 0;
    for (int32_t i = 0; i <= line.length(); ++i) {
        if (i < line.length() && s[i] != ';') continue;
        fields.append(String(s + start, i - start));
        start = i + 1;
    }
    return fields;
}

bool isFirewallPortField(const String& field) {
    if (field.empty()) return false;
    for (int32_t i = 0; i < field.length(); ++i) {
        if (field.c_str()[i] < '0' || field.c_str()[i] > '9') return false;
    }
    return true;
}

String firewallProgramPath(const String& program, const String& installDir,
                           const PathVariableValues& values) {
    String path = program;
    expandPathVariables(path, values);
    return isAbsolutePath(path) ? path : joinPath(installDir, path);
}

}  // namespace tessarin
