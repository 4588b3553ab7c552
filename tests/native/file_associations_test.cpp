#include "actions/file_associations.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "recording_reporter.h"
#include "test_text.h"
#include "uninstall/association_restore.h"

namespace tessarin {
namespace {

using testing::fromUtf8;
using testing::RecordingReporter;
using testing::utf8;

// HKEY_CLASSES_ROOT as a map of UTF-8 key paths to their values by name ("" the default), seen
// by both the installer and the uninstaller.
class Classes : public AssociationSystem, public AssociationRegistry {
  public:
    using Values = std::map<std::string, std::string>;

    bool openKey(const String& key, bool create) override {
        std::string k = utf8(key);
        if (keys.count(k)) return true;
        if (!create || uncreatable.count(k)) return false;
        for (size_t at = k.find('\\'); at != std::string::npos; at = k.find('\\', at + 1))
            keys[k.substr(0, at)];
        keys[k];
        return true;
    }
    String readText(const String& key, const String& name) override {
        auto k = keys.find(utf8(key));
        if (k == keys.end()) return String();
        auto v = k->second.find(utf8(name));
        return v == k->second.end() ? String() : fromUtf8(v->second);
    }
    bool writeText(const String& key, const String& name, const String& text) override {
        auto k = keys.find(utf8(key));
        if (k == keys.end() || unwritable.count(k->first)) return false;
        k->second[utf8(name)] = utf8(text);
        return true;
    }
    void expand(String& text) override {
        text.replaceAllWide(u"%InstallDir%", u"C:\\App", 0, kWholeLength, kReplaceIgnoreCase);
    }
    void deleteValue(const String& key, const String& name) override {
        auto k = keys.find(utf8(key));
        if (k != keys.end()) k->second.erase(utf8(name));
    }
    AssociationKeyContents contents(const String& key) override {
        AssociationKeyContents c;
        auto k = keys.find(utf8(key));
        if (k == keys.end()) return c;
        c.exists = true;
        for (const auto& [name, values] : keys)
            if (name.rfind(k->first + "\\", 0) == 0) ++c.subKeys;
        for (const auto& [name, data] : k->second) {
            if (name.empty())
                c.hasDefault = true;
            else
                ++c.namedValues;
        }
        return c;
    }
    void deleteKey(const String& key) override {
        std::string k = utf8(key);
        for (const auto& [name, values] : keys)
            ASSERT_NE(name.rfind(k + "\\", 0), 0u) << "sub-key left under " << k;
        keys.erase(k);
    }
    void notifyAssociationsChanged() override {}

    // "key|name=data" lines in key order; a key without values shows as "key|".
    std::vector<std::string> dump() const {
        std::vector<std::string> lines;
        for (const auto& [key, values] : keys) {
            if (values.empty()) lines.push_back(key + "|");
            for (const auto& [name, data] : values) lines.push_back(key + "|" + name + "=" + data);
        }
        return lines;
    }

    std::map<std::string, Values> keys;
    std::set<std::string> uncreatable;
    std::set<std::string> unwritable;
};

using Lines = std::vector<std::string>;
const char* const kBackup = "Tessarin Demo Backup";

struct Record {
    int32_t mode = 0;
    const char* extension = ".tsr";
    const char* label = "Tsr.Doc";
    const char* description = "Tessarin document";
    const char* verb = "open";
    const char* verbName = "&Open";
    const char* command = "\"%InstallDir%\\demo.exe\" \"%1\"";
    const char* language = "";
    const char* icon = "doc.ico,0";
};

ScriptAssociation scriptRecord(const Record& r) {
    ScriptAssociation a;
    a.Mode = r.mode;
    a.Extension = String(r.extension);
    a.Label = String(r.label);
    a.Description = String(r.description);
    a.Verb = String(r.verb);
    a.VerbName = String(r.verbName);
    a.Command = String(r.command);
    a.Language = fromUtf8(r.language);
    a.Icon = String(r.icon);
    return a;
}

struct Installed {
    Vector<FileAssociation> list;
    RecordingReporter reporter;
};

void install(Classes& classes, const std::vector<Record>& records, Installed& out) {
    Vector<ScriptAssociation> script;
    for (const Record& r : records) script.append(scriptRecord(r));
    AssociationSettings settings;
    settings.productName = fromUtf8("Tessarin Demo");
    settings.languageName = fromUtf8("English");
    settings.installDir = fromUtf8("C:\\App");
    registerFileAssociations(script, settings, classes, out.list, out.reporter);
}

// The list entries as the uninstall data carries them.
Lines entries(const Vector<FileAssociation>& list) {
    Lines lines;
    for (int32_t i = 0; i < list.count(); ++i)
        lines.push_back(std::string(list[i].extension.c_str()) + "~" + list[i].programId.c_str() +
                        "~" + list[i].verb.c_str() + "~" + list[i].icon.c_str());
    return lines;
}

const char* const kCommand = "\"C:\\App\\demo.exe\" \"%1\"";

TEST(FileAssociations, NewTypeGetsEveryKeyAndTheDotIsAdded) {
    Classes classes;
    Installed result;
    Record r;
    r.extension = "tsr";
    install(classes, {r}, result);
    EXPECT_EQ(classes.dump(), (Lines{
                                  ".tsr|=Tsr.Doc",
                                  ".tsr\\OpenWithProgids|Tsr.Doc=",
                                  "Tsr.Doc|=Tessarin document",
                                  "Tsr.Doc\\DefaultIcon|=C:\\App\\doc.ico,0",
                                  "Tsr.Doc\\shell|",
                                  "Tsr.Doc\\shell\\open|=&Open",
                                  std::string("Tsr.Doc\\shell\\open\\command|=") + kCommand,
                              }));
    EXPECT_EQ(entries(result.list), Lines{".tsr~Tsr.Doc~open~doc.ico,0"});
    EXPECT_EQ(result.reporter.logged, std::string(".tsr Open With ") + kCommand + "\r\n" +
                                          "Associated .tsr with " + kCommand + "\r\n");
    EXPECT_EQ(result.reporter.errors, "");
}

// What a reused or named type holds after a record with the "open" verb and no icon; the
// description is the record's only where the type is new.
Lines openType(const std::string& type, const std::string& description) {
    return {".tsr|=" + type,
            ".tsr\\OpenWithProgids|" + type + "=",
            type + "|=" + description,
            type + "\\shell|",
            type + "\\shell\\open|=&Open",
            type + "\\shell\\open\\command|=" + kCommand};
}

// A label that is empty or begins with "!" takes the type the extension already has; without
// one, "!Name" makes the type Name and an empty label gives up.
TEST(FileAssociations, ExistingTypeIsReusedWhenAsked) {
    struct Case {
        const char* label;
        bool extensionHasType;
        bool extensionKeyExists;
        Lines after;
        const char* entry;
        const char* logged;  // how the log begins
    } cases[] = {
        {"!New.Doc", true, true, openType("Old.Doc", "Old document"), ".tsr~Old.Doc~open~",
         ".tsr Open With "},
        {"", true, true, openType("Old.Doc", "Old document"), ".tsr~Old.Doc~open~",
         ".tsr Open With "},
        {"!New.Doc", false, false, openType("New.Doc", "Tessarin document"), ".tsr~New.Doc~open~",
         ".tsr Open With "},
        {"", false, true, {".tsr|"}, nullptr, "Association failed/no label:  \".tsr\".\r\n\r\n"},
        {"", false, false, {}, nullptr, "Association failed/key inaccessible:  \".tsr\".\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + (c.extensionHasType ? " typed" : " untyped"));
        Classes classes;
        if (c.extensionKeyExists) classes.keys[".tsr"];
        if (c.extensionHasType) {
            classes.keys[".tsr"][""] = "Old.Doc";
            classes.keys["Old.Doc"] = {{"", "Old document"}};
        }
        Installed result;
        Record r;
        r.label = c.label;
        r.icon = "";
        install(classes, {r}, result);
        EXPECT_EQ(classes.dump(), c.after);
        EXPECT_EQ(entries(result.list), c.entry ? Lines{c.entry} : Lines{});
        EXPECT_EQ(result.reporter.logged.rfind(c.logged, 0), 0u) << result.reporter.logged;
        EXPECT_EQ(result.reporter.errors, "");
    }
}

TEST(FileAssociations, DefaultVerbModeAndOpenWithOnlyMode) {
    Classes classes;
    classes.keys[".tsr"] = {{"", "Other.Doc"}};
    classes.keys["Tsr.Doc\\shell"] = {{"", "open"}};
    Installed result;
    Record defaultVerb;
    defaultVerb.mode = kAssociationDefaultVerb;
    defaultVerb.verb = "edit";
    defaultVerb.icon = "";
    Record openWith;
    openWith.mode = kAssociationOpenWithOnly;
    openWith.extension = ".tsx";
    openWith.label = "!Tsx.Doc";
    openWith.verb = "print";
    openWith.icon = "";
    install(classes, {defaultVerb, openWith}, result);
    EXPECT_EQ(classes.dump(), (Lines{
                                  ".tsr|=Tsr.Doc",
                                  std::string(".tsr|") + kBackup + "=Other.Doc",
                                  ".tsx|",
                                  ".tsx\\OpenWithProgids|Tsx.Doc=",
                                  "Tsr.Doc|=Tessarin document",
                                  "Tsr.Doc\\shell|=edit",
                                  std::string("Tsr.Doc\\shell|") + kBackup + "=open",
                                  "Tsr.Doc\\shell\\edit|=&Open",
                                  std::string("Tsr.Doc\\shell\\edit\\command|=") + kCommand,
                                  "Tsx.Doc|=Tessarin document",
                                  "Tsx.Doc\\shell|",
                                  "Tsx.Doc\\shell\\print|=&Open",
                                  std::string("Tsx.Doc\\shell\\print\\command|=") + kCommand,
                              }));
    EXPECT_EQ(entries(result.list), (Lines{".tsr~Tsr.Doc~edit~", ".tsx~Tsx.Doc~print~"}));
    // The open-with entry never set the extension's type: no "Associated" line for it.
    EXPECT_EQ(result.reporter.logged, std::string("Associated .tsr with ") + kCommand + "\r\n" +
                                          ".tsx Open With " + kCommand + "\r\n");
}

TEST(FileAssociations, OtherLanguagesAndEmptyExtensionsAreSkippedSilently) {
    Classes classes;
    Installed result;
    Record german;
    german.language = "Deutsch";
    Record empty;
    empty.extension = "";
    Record english;
    english.extension = ".tse";
    english.language = "English";
    install(classes, {german, empty, english}, result);
    EXPECT_EQ(entries(result.list), Lines{".tse~Tsr.Doc~open~doc.ico,0"});
    EXPECT_EQ(classes.keys.count(".tsr"), 0u);
    EXPECT_EQ(result.reporter.logged.find(".tsr"), std::string::npos);
}

// The first installation saves what it replaced. Installing again keeps that backup, also when
// another program changed the value in between: the uninstaller must bring back the original.
TEST(FileAssociations, BackupIsWrittenOnce) {
    Classes classes;
    classes.keys[".tsr"] = {{"", "Old.Doc"}};
    classes.keys["Tsr.Doc\\shell\\open\\command"] = {{"", "old.exe %1"}};
    Installed first;
    install(classes, {Record{}}, first);
    EXPECT_EQ(classes.keys[".tsr"][kBackup], "Old.Doc");
    EXPECT_EQ(classes.keys["Tsr.Doc\\shell\\open\\command"][kBackup], "old.exe %1");

    classes.keys[".tsr"][""] = "Other.Doc";
    classes.keys["Tsr.Doc\\shell\\open\\command"][""] = "other.exe %1";
    Installed second;
    install(classes, {Record{}}, second);
    EXPECT_EQ(classes.keys[".tsr"][kBackup], "Old.Doc");
    EXPECT_EQ(classes.keys[".tsr"][""], "Tsr.Doc");
    EXPECT_EQ(classes.keys["Tsr.Doc\\shell\\open\\command"][kBackup], "old.exe %1");
    EXPECT_EQ(classes.keys["Tsr.Doc\\shell\\open\\command"][""], kCommand);
    // A value that already holds the product's own text is not backed up.
    EXPECT_EQ(classes.keys["Tsr.Doc\\DefaultIcon"].count(kBackup), 0u);
}

// A record whose line for the uninstaller would not read back as written is refused whole.
TEST(FileAssociations, RecordsThatWouldBreakTheirLineAreRefused) {
    struct Case {
        Record record;
        const char* field;
    } cases[] = {
        {{.extension = ".t~!~x"}, "extension"}, {{.label = "Tsr\r\nDoc"}, "label"},
        {{.verb = "op~!~en"}, "verb"},          {{.verb = ""}, "verb"},
        {{.icon = "doc.ico\n,0"}, "icon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Classes classes;
        Installed result;
        install(classes, {c.record}, result);
        EXPECT_EQ(classes.dump(), Lines{});
        EXPECT_EQ(entries(result.list), Lines{});
        EXPECT_EQ(result.reporter.errors, std::string("Association refused/unusable ") + c.field +
                                              ":  \"" + c.record.extension + "\".\r\n\r\n");
    }
    // A type name found in the registry is checked the same way before anything is written.
    Classes classes;
    classes.keys[".tsr"] = {{"", "Odd~!~Type"}};
    Lines before = classes.dump();
    Installed result;
    Record reuse;
    reuse.label = "";
    install(classes, {reuse}, result);
    EXPECT_EQ(classes.dump(), before);
    EXPECT_EQ(result.reporter.errors, "Association refused/unusable label:  \".tsr\".\r\n\r\n");
}

TEST(FileAssociations, CommandThatCannotBeWrittenIsReported) {
    Classes classes;
    classes.uncreatable.insert("Tsr.Doc\\shell\\open\\command");
    Installed result;
    install(classes, {Record{}}, result);
    EXPECT_EQ(result.reporter.errors, "Failed to associate file type:  \".tsr\".\r\n\r\n");
    // The rest is written and listed for the uninstaller.
    EXPECT_EQ(entries(result.list), Lines{".tsr~Tsr.Doc~open~doc.ico,0"});
    EXPECT_EQ(classes.keys[".tsr"][""], "Tsr.Doc");
    EXPECT_EQ(result.reporter.logged.find("Associated"), std::string::npos);
}

// Installing and then restoring from what the uninstall data file carries gives back the
// registry as it was, including the associations that existed before.
TEST(FileAssociations, UninstallerRestoresTheRegistryAsItWas) {
    Classes classes;
    classes.keys[".txt"] = {{"", "txtfile"}, {"Content Type", "text/plain"}};
    classes.keys["txtfile"] = {{"", "Text Document"}};
    classes.keys["txtfile\\DefaultIcon"] = {{"", "notepad.exe,1"}};
    classes.keys["txtfile\\shell"] = {{"", "open"}};
    classes.keys["txtfile\\shell\\open\\command"] = {{"", "notepad.exe %1"}};
    classes.keys[".doc"] = {{"", "Word.Doc"}};
    classes.keys[".doc\\OpenWithProgids"] = {{"Word.Doc", ""}};
    classes.keys["Word.Doc"] = {{"", "Document"}};
    Lines before = classes.dump();

    Record fresh;  // a type of its own on a new extension
    Record overTxt;
    overTxt.mode = kAssociationDefaultVerb;
    overTxt.extension = "txt";
    overTxt.label = "!Demo.Txt";  // keeps "txtfile"
    overTxt.verb = "edit";
    overTxt.icon = "%InstallDir%\\txt.ico";
    Record takeDoc;  // replaces the type of ".doc"
    takeDoc.extension = ".doc";
    takeDoc.label = "Demo.Doc";
    Record openWith;
    openWith.mode = kAssociationOpenWithOnly;
    openWith.extension = ".doc";
    openWith.label = "Demo.View";
    openWith.verb = "view";
    openWith.icon = "";
    Installed result;
    install(classes, {fresh, overTxt, takeDoc, openWith}, result);
    ASSERT_EQ(result.reporter.errors, "");
    EXPECT_EQ(classes.keys["txtfile\\shell"][""], "edit");
    EXPECT_EQ(classes.keys[".doc"][""], "Demo.Doc");

    UninstallData data;
    data.associations = result.list;
    String text = uninstallDataText(data);
    EXPECT_NE(std::string(text.c_str())
                  .find("[Associations]\r\n"
                        ".tsr~!~Tsr.Doc~!~open~!~doc.ico,0\r\n"
                        ".txt~!~txtfile~!~edit~!~%InstallDir%\\txt.ico\r\n"),
              std::string::npos);
    UninstallData read;
    readUninstallDataText(text.c_str(), text.length(), read);
    ASSERT_EQ(read.associations.count(), 4);
    RecordingReporter restoring;
    restoreFileAssociations(read.associations, fromUtf8("Tessarin Demo"), classes, restoring);
    EXPECT_EQ(classes.dump(), before);
}

}  // namespace
}  // namespace tessarin
