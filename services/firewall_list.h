// The lines of the firewall list, as the install script gives them and as the uninstall record
// keeps those the installation added: four fields separated by ";", a port number or a program
// path first. The installation and the uninstaller read them alike.
#pragma once

#include "core/containers.h"
#include "core/string.h"
#include "services/path_variables.h"

namespace tessarin {

// The fields of an 8-bit line, split at every ";".
Vector<String> firewallFields(const String& line);

// Whether a first field names a port: decimal digits only, at least one.
bool isFirewallPortField(const String& field);

// A program's full path: variables expanded, a relative path taken in installDir (UTF-16).
String firewallProgramPath(const String& program, const String& installDir,
                           const PathVariableValues& values);

}  // namespace tessarin
