#include "actions/registry_entries.h"

#include <cstring>

#include "core/convert.h"
#include "core/csv.h"
#include "core/format.h"
#include "core/platform_text.h"

namespace tessarin {
namespace {

constexpr char16_t kAllUsersPrefix[] = u"\\HKAU\\";

// 8-bit text of the system code page as UTF-16; a text that does not convert keeps its ASCII
// and gets "?" for every other byte.
String widen(const char* text, int32_t length) {
    String wide;
    if (length == 0 || toWide(text, length, wide)) return wide;
    wide.clear();
    for (int32_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        wide.appendWideChar(c < 0x80 ? static_cast<char16_t>(c) : u'?');
    }
    return wide;
}

String widen(const String& text) {
    return widen(text.c_str(), text.length());
}

String narrow(const String& wide) {
    String text;
    if (!toNarrow(wide.w_str(), wide.wideLength(), text, kCodePageSystem, "?")) text.clear();
    return text;
}

// A key of the table: "\HKAU\" + sub-key for every user's hive, or a root and its sub-key.
// Trailing backslashes are dropped.
struct TableKey {
    bool allUsers = false;
    RegistryRoot root = kRegistryNoRoot;
    String subKey;  // UTF-16
};

bool readTableKey(const String& field, TableKey& key) {
    String path = widen(field);
    if (path.startsWithNoCase(kAllUsersPrefix, true)) {
        key.allUsers = true;
    } else {
        key.root = splitRegistryRoot(path.w_str(), path);
        if (key.root == kRegistryNoRoot) return false;
    }
    while (path.removeBackWideChar(u'\\')) {
    }
    key.subKey = path;
    return !key.subKey.empty();
}

// HKEY_USERS\<hive>\<subKey>.
String hiveKey(const String& hive, const String& subKey) {
    String key = hive;
    key.appendWideChar(u'\\');
    key.append(subKey);
    return key;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

String trimmed(const String& field) {
    String text = field;
    text.trim(" \t");
    return text;
}

// A whole text of decimal digits with an optional minus sign: the magnitude and the sign.
bool readSignedDecimal(const String& field, bool& negative, uint64_t& magnitude) {
    String text = trimmed(field);
    const char* s = text.c_str();
    int32_t n = text.length();
    int32_t i = 0;
    negative = n > 0 && s[0] == '-';
    if (negative) ++i;
    if (i == n) return false;
    magnitude = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        uint64_t digit = static_cast<uint64_t>(s[i] - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    return true;
}

bool readNumber(const String& field, int64_t& value) {
    String text = trimmed(field);
    return parseDecimal(text, INT32_MAX, value);
}

void appendLittleEndian(String& data, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) data.appendChar(static_cast<char>((value >> (8 * i)) & 0xFF));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// UTF-16 text with its terminating zero, as the registry stores text.
String storedText(const String& wide) {
    String data;
    data.append(wide.c_str(), wide.length());
    data.appendChar(0);
    data.appendChar(0);
    return data;
}

// The value data of a type from the data field; false for data the type cannot hold.
bool buildValueData(uint32_t type, const String& field, const PathVariableValues& values,
                    String& data) {
    data.clear();
    switch (type) {
        case kRegTypeSz: {
            String text = widen(field);
            expandPathVariables(text, values);
            data = storedText(text);
            return true;
        }
        case kRegTypeExpandSz:
            data = storedText(widen(field));
            return true;
        case kRegTypeBinary: {
            int high = -1;
            for (int32_t i = 0; i < field.length(); ++i) {
                char c = field.get(i);
                if (isBlank(c)) continue;
                int digit = hexDigit(c);
                if (digit < 0) return false;
                if (high < 0) {
                    high = digit;
                } else {
                    data.appendChar(static_cast<char>(high * 16 + digit));
                    high = -1;
                }
            }
            return high < 0;
        }
        case kRegTypeDword: {
            bool negative = false;
            uint64_t magnitude = 0;
            if (!readSignedDecimal(field, negative, magnitude)) return false;
            if (negative ? magnitude > 0x80000000ull : magnitude > 0xFFFFFFFFull) return false;
            appendLittleEndian(data, negative ? 0 - magnitude : magnitude, 4);
            return true;
        }
        case kRegTypeQword: {
            bool negative = false;
            uint64_t magnitude = 0;
            if (!readSignedDecimal(field, negative, magnitude)) return false;
            if (negative && magnitude > 0x8000000000000000ull) return false;
            appendLittleEndian(data, negative ? 0 - magnitude : magnitude, 8);
            return true;
        }
        default:
            return true;  // other types are written without data
    }
}

void reportLine(const char* prefix, const char* line, int32_t length, Reporter& reporter) {
    String text(prefix);
    text.append(line, length);
    text.append("\r\n");
    reporter.error(text);
}

void applyKeyRecord(const String& field, uint32_t view, RegistryEntrySystem& system) {
    String text = trimmed(field);
    if (text.empty()) return;
    TableKey key;
    if (!readTableKey(text, key)) return;
    if (!key.allUsers) {
        system.createKey(key.root, key.subKey, view);
        return;
    }
    Vector<String> hives = system.userHives();
    for (int32_t i = 0; i < hives.count(); ++i)
        system.createKey(kHkeyUsers, hiveKey(hives[i], key.subKey), view);
}

void applyValueRecord(const Vector<String>& fields, const char* line, int32_t length, uint32_t view,
                      const PathVariableValues& values, RegistryEntrySystem& system,
                      Reporter& reporter) {
    int64_t action = 0;
    if (!readNumber(fields[4], action)) return;  // no action the installer knows
    TableKey key;
    bool keyRead = readTableKey(fields[0], key);
    String name = widen(fields[1]);
    Vector<String> hives;
    if (keyRead && key.allUsers) hives = system.userHives();

    if (action == kRegistryActionDelete || action == kRegistryActionDeleteToo) {
        if (!keyRead) return;
        if (!key.allUsers) {
            system.deleteExistingValue(key.root, key.subKey, name, view);
            return;
        }
        for (int32_t i = 0; i < hives.count(); ++i)
            system.deleteExistingValue(kHkeyUsers, hiveKey(hives[i], key.subKey), name, view);
        return;
    }
    if (action != kRegistryActionWrite && action != kRegistryActionWriteToo &&
        action != kRegistryActionWriteNew)
        return;

    int64_t type = 0;
    String data;
    if (!readNumber(fields[2], type) ||
        !buildValueData(static_cast<uint32_t>(type), fields[3], values, data)) {
        reportLine("Illegal registry data: ", line, length, reporter);
        return;
    }
    bool keep = action == kRegistryActionWriteNew;
    if (keyRead && key.allUsers) {
        for (int32_t i = 0; i < hives.count(); ++i) {
            String subKey = hiveKey(hives[i], key.subKey);
            if (system.createKey(kHkeyUsers, subKey, view))
                system.writeValue(kHkeyUsers, subKey, name, static_cast<uint32_t>(type), data, keep,
                                  view);
        }
        return;
    }
    if (!keyRead || !system.createKey(key.root, key.subKey, view)) {
        String text("Failed to create registry key: ");
        text.append(fields[0]);
        text.append("\r\n");
        reporter.error(text);
        return;
    }
    if (!system.writeValue(key.root, key.subKey, name, static_cast<uint32_t>(type), data, keep,
                           view)) {
        String text("Failed to create registry value \"");
        text.append(fields[1]);
        text.append("\": ");
        text.append(system.errorText(system.lastError()));
        text.append("\r\n");
        reporter.error(text);
    }
}

void applyRecord(const char* line, int32_t length, uint32_t view, const PathVariableValues& values,
                 RegistryEntrySystem& system, Reporter& reporter) {
    Vector<String> fields = csvSplit(line, length);
    if (fields.count() == 1) {
        applyKeyRecord(fields[0], view, system);
    } else if (fields.count() == 5) {
        applyValueRecord(fields, line, length, view, values, system, reporter);
    } else {
        reportLine("Illegal registry entry: ", line, length, reporter);
    }
}

}  // namespace

MergeEditor mergeEditorFor(int bitness, bool is64BitWindows, bool is64BitProcess) {
    if (bitness != 1 && is64BitWindows && !is64BitProcess) return MergeEditor::System32Bit;
    return MergeEditor::WindowsFolder;
}

void createProductKey(const String& productKey, uint32_t view, RegistryEntrySystem& system,
                      Reporter& reporter) {
    if (productKey.empty()) return;
    String subKey(u"Software\\");
    subKey.append(productKey);
    Vector<String> hives = system.userHives();
    for (int32_t i = 0; i < hives.count(); ++i)
        system.createKey(kHkeyUsers, hiveKey(hives[i], subKey), view);
    if (system.createKey(kHkeyLocalMachine, subKey, view)) return;
    uint32_t error = system.lastError();
    if (error == 0) return;
    reporter.error(format("Error creating registry keys at \\Software\\%s\r\nCode %d: %s\r\n\r\n",
                          narrow(productKey).c_str(), static_cast<int>(error),
                          system.errorText(error).c_str()));
}

void applyRegistryTable(const String& table, uint32_t view, const PathVariableValues& values,
                        RegistryEntrySystem& system, Reporter& reporter) {
    const char* text = table.c_str();
    int32_t length = table.length();
    int32_t start = 0;
    while (start < length) {
        // A record ends at the first line break outside quotes, as the uninstaller reads it.
        int32_t end = start;
        bool quoted = false;
        for (; end < length; ++end) {
            if (text[end] == '"') quoted = !quoted;
            if (!quoted && (text[end] == '\r' || text[end] == '\n')) break;
        }
        if (end > start) applyRecord(text + start, end - start, view, values, system, reporter);
        start = end + 1;
    }
}

String registryTableForUninstall(const String& table) {
    String wide = widen(table);
    String utf8;
    if (!toNarrow(wide.w_str(), wide.wideLength(), utf8, kCodePageUtf8)) utf8.clear();
    return utf8;
}

void mergeRegistryFile(const String& text, RegistryMergeSystem& system, Reporter& reporter) {
    if (text.empty()) return;
    String path;
    if (!system.createMergeFile(text, path)) {
        String line("Failed to create the registry merge file: ");
        line.append(system.errorText(system.lastError()));
        line.append("\r\n");
        reporter.error(line);
        return;
    }
    reporter.log(String(u"Merging registry file..."));
    if (system.importMergeFile(path)) {
        reporter.log(String(u"OK\r\n"));
    } else {
        uint32_t error = system.lastError();
        String why = system.errorText(error);
        String logged(u"FAILED!\r\n");
        logged.append(widen(why));
        logged.appendWide(u"\r\n");
        reporter.log(logged);
        String line("Failed to import the registry merge file: ");
        line.append(why);
        line.append("\r\n");
        reporter.error(line);
    }
    system.discardMergeFile(path);
}

}  // namespace tessarin
