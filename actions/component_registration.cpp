#include "actions/component_registration.h"

#include "core/convert.h"
#include "core/format.h"
#include "core/path.h"
#include "core/platform_text.h"
#include "core/registry.h"

namespace tessarin {
namespace {

constexpr const char16_t* kClassesKey = u"Software\\Classes\\CLSID\\";
constexpr const char16_t* kNameSpaceKey =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\";

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The error-list line of a UTF-16 text: 8-bit in the system code page.
String errorLine(const String& text) {
    String narrow;
    toNarrow(text.w_str(), text.wideLength(), narrow, kCodePageSystem, "?");
    return narrow;
}

// The system's text for code, without the line break it usually ends in.
String errorTextOf(ComponentSystem& system, uint32_t code) {
    String text = system.errorText(code);
    int32_t end = text.wideLength();
    while (end > 0 && (text.w_str()[end - 1] == u'\r' || text.w_str()[end - 1] == u'\n')) --end;
    if (end != text.wideLength()) text = String(text.w_str(), end);
    return text;
}

bool restartCompletes(uint32_t result) {
    return result == kMsiRestartRequired || result == kMsiRestartInitiated;
}

// The key is recorded for the uninstaller only when this installation made it: a key that was
// there before belongs to someone else (or to an earlier installation, whose record is merged).
bool writeAppletKey(const String& subKey, const String& text, ComponentSystem& system,
                    UninstallData& data, uint32_t& error) {
    int opened = system.writeMachineKey(subKey, text, error);
    if (opened == kRegCreated) {
        String line(u"\\HKLM\\");
        line.append(subKey);
        data.recordDeletionWide(line, DeletionKind::RegistryKey64);
    }
    return opened != kRegOpenFailed && error == 0;
}

}  // namespace

String componentStatusText(const String& message77, const String& item) {
    String text = message77;
    text.replaceAllWide(u"<file>", item.w_str());
    return text;
}

bool isClassIdentifier(const String& text) {
    static constexpr int32_t kLength = 38;
    if (text.wideLength() != kLength) return false;
    const char16_t* c = text.w_str();
    if (c[0] != u'{' || c[kLength - 1] != u'}') return false;
    for (int32_t i = 1; i < kLength - 1; ++i) {
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? c[i] != u'-' : !isHexDigit(c[i])) return false;
    }
    return true;
}

String msiRemovalLine(const String& path, int32_t uiLevel) {
    String line("\"");
    line.append(pathText(path));
    line.append("\",");
    appendDecimal(line, uiLevel);
    return line;
}

void installMsiPackage(const FileRecord& record, const String& path, bool silent,
                       const String& message77, ComponentSystem& system, Vector<String>& msiLines,
                       Reporter& reporter) {
    system.showStatus(componentStatusText(message77, path));
    String text = formatWide(u"Installing MSI package \"%s\"...", path.w_str());
    const int32_t level = silent ? kMsiUiLevelNone : record.uiLevel;
    uint32_t result = system.installMsi(path, level);
    if (result == 0 || restartCompletes(result)) {
        if (result == 0) {
            text.appendWide(u"OK\r\n");
        } else {
            // The package is installed; its last part takes effect at the restart.
            formatAppendWide(text, u"OK, restart required (code %d)\r\n",
                             static_cast<int32_t>(result));
            system.requestRestart();
        }
        if (record.options & kFileOptionRememberPackage)
            msiLines.append(msiRemovalLine(path, record.uiLevel));
        reporter.log(text);
        return;
    }
    formatAppendWide(text, u"FAILED code %d: %s\r\n", static_cast<int32_t>(result),
                     errorTextOf(system, result).w_str());
    reporter.error(errorLine(text));
    reporter.log(text);
}

int registerControlPanelApplet(const FileRecord& record, const String& path,
                               const String& message77, ComponentSystem& system,
                               UninstallData& data, Reporter& reporter) {
    String name;
    if (!record.label.empty())
        toWide(record.label.c_str(), record.label.length(), name, kCodePageUtf8);
    if (name.empty()) name = fileName(path);
    if (name.empty()) return kCodeAppletWithoutName;
    String classId;
    pathToWide(record.auxiliary.c_str(), record.auxiliary.length(), classId);
    if (classId.empty()) return kCodeAppletWithoutClass;

    system.showStatus(componentStatusText(
        message77, formatWide(u"Control Panel extension \"%s\"", name.w_str())));
    String text = formatWide(u"Registering control panel applet \"%s\"...", name.w_str());
    if (!isClassIdentifier(classId)) {
        // Anything else would name a key of the system's own beside the class keys.
        formatAppendWide(text, u"FAILED!\r\n\"%s\" is not a class identifier.\r\n",
                         classId.w_str());
        reporter.error(errorLine(
            formatWide(u"Control panel applet \"%s\" not registered: \"%s\" is not a class "
                       u"identifier.\r\n",
                       name.w_str(), classId.w_str())));
        reporter.log(text);
        return 0;
    }

    String classKey(kClassesKey);
    classKey.append(classId);
    uint32_t error = 0;
    bool ok = writeAppletKey(classKey, name, system, data, error);
    uint32_t firstError = error;
    if (ok) {
        uint32_t ignored = 0;
        system.writeMachineKey(joinPath(classKey, String(u"DefaultIcon")), path, ignored);
        String command = formatWide(u"\"%s\"", path.w_str());
        if (!record.arguments.empty()) {
            String arguments;
            toWide(record.arguments.c_str(), record.arguments.length(), arguments);
            command.appendWide(u" ");
            command.append(arguments);
        }
        uint32_t commandError = 0;
        int opened = system.writeMachineKey(joinPath(classKey, String(u"Shell\\Open\\Command")),
                                            command, commandError);
        if (opened == kRegOpenFailed || commandError != 0) {
            ok = false;
            firstError = commandError;
        }
    }
    String nameSpaceKey(kNameSpaceKey);
    nameSpaceKey.append(classId);
    uint32_t nameSpaceError = 0;
    if (!writeAppletKey(nameSpaceKey, name, system, data, nameSpaceError)) {
        if (ok) firstError = nameSpaceError;
        ok = false;
    }
    if (ok) {
        text.appendWide(u"OK\r\n");
    } else {
        formatAppendWide(text, u"FAILED!\r\n%s\r\n", errorTextOf(system, firstError).w_str());
    }
    reporter.log(text);
    return 0;
}

void registerComServers(const std::vector<String>& servers,
                        const std::vector<String>& typeLibraries, const String& message77,
                        ComponentSystem& system, Reporter& reporter) {
    if (servers.empty() && typeLibraries.empty()) return;
    for (const String& path : servers) {
        String text = formatWide(u"Registering COM File \"%s\"...", path.w_str());
        system.showStatus(componentStatusText(message77, path));
        int32_t exitCode = system.runRegsvr32(path);
        if (exitCode == 0) {
            text.appendWide(u"OK\r\n");
            reporter.log(text);
            continue;
        }
        // regsvr32 failed: the server's own entry point, in this process.
        ComEntryResult entry = ComEntryResult::NotLoaded;
        int32_t result = 0;
        GuardedResult call = system.registerInProcess(path, entry, result);
        if (call == GuardedResult::Crashed) {
            text.appendWide(u"CRASHED!\r\n");
            reporter.error(errorLine(
                formatWide(u"Crashed while registering COM file %s\r\n", fileName(path).w_str())));
        } else if (entry != ComEntryResult::Called) {
            formatAppendWide(text, u"FAILED, code %d\r\n", exitCode);
        } else if (result < 0) {
            // A server that says it failed is not registered, whatever regsvr32 did before.
            formatAppendWide(text, u"FAILED, code 0x%08X\r\n", static_cast<uint32_t>(result));
            String line = formatWide(u"Failed to register COM file %s, code 0x%08X",
                                     fileName(path).w_str(), static_cast<uint32_t>(result));
            String reason = errorTextOf(system, static_cast<uint32_t>(result));
            if (!reason.empty()) formatAppendWide(line, u": %s", reason.w_str());
            line.appendWide(u"\r\n");
            reporter.error(errorLine(line));
        } else {
            text.appendWide(u"OK\r\n");
        }
        reporter.log(text);
    }
    for (const String& path : typeLibraries) {
        String text = formatWide(u"Registering Type Library \"%s\"...", path.w_str());
        system.showStatus(componentStatusText(message77, path));
        uint32_t error = 0;
        switch (system.registerTypeLibrary(path, error)) {
            case GuardedResult::Done:
                text.appendWide(u"OK\r\n");
                break;
            case GuardedResult::Failed:
                formatAppendWide(text, u"FAILED\r\n%s\r\n", errorTextOf(system, error).w_str());
                break;
            case GuardedResult::Crashed:
                text.appendWide(u"CRASHED!\r\n");
                reporter.error(errorLine(formatWide(u"Crashed while registering TLB file %s\r\n",
                                                    fileName(path).w_str())));
                break;
        }
        reporter.log(text);
    }
    system.reactivateProgress();
}

void installDrivers(const std::vector<String>& drivers, const String& message77,
                    ComponentSystem& system, Vector<String>& infLines, Reporter& reporter) {
    if (drivers.empty()) return;
    switch (system.openDriverApi()) {
        case DriverApi::NoLibrary:
            reporter.log(String(u"Cannot install INF files...unable to open Setupapi.dll\r\n"));
            return;
        case DriverApi::NoFunction:
            reporter.log(
                String(u"Cannot install INF files...unable to link to SetupCopyOEMInf()\r\n"));
            return;
        case DriverApi::Ready:
            break;
    }
    reporter.log(String(u"\r\n"));
    for (const String& path : drivers) {
        system.showStatus(componentStatusText(message77, path));
        String text = formatWide(u"Installing driver \"%s\"...", path.w_str());
        String destination;
        uint32_t error = 0;
        switch (system.copyDriver(path, destination, error)) {
            case GuardedResult::Done:
                if (destination.empty()) {
                    text.appendWide(u"OK, but resulting filepath is unknown\r\n");
                } else {
                    formatAppendWide(text, u"OK\r\nFinal driver location: %s\r\n",
                                     destination.w_str());
                    infLines.append(pathText(destination));
                }
                break;
            case GuardedResult::Failed:
                if (error == kDriverAlreadyInStore) {
                    // The package was in the store before: it stays when the product goes.
                    text.appendWide(u"OK\r\nAlready in the driver store");
                    if (!destination.empty())
                        formatAppendWide(text, u" as %s", destination.w_str());
                    text.appendWide(u"; it is not removed with the product.\r\n");
                    break;
                }
                {
                    String reason = errorTextOf(system, error);
                    if (reason.empty() && error == kDriverUnsignedCode)
                        reason = String(kDriverUnsignedText);
                    formatAppendWide(text, u"FAILED!  Code 0x%08X: %s\r\n", error, reason.w_str());
                }
                break;
            case GuardedResult::Crashed:
                text.appendWide(u"CRASHED!\r\n");
                break;
        }
        reporter.log(text);
    }
    system.closeDriverApi();
}

}  // namespace tessarin
