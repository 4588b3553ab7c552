#include "actions/file_associations.h"

#include "core/convert.h"
#include "core/format.h"
#include "core/path.h"

namespace tessarin {

namespace {

// The script's 8-bit texts are in the system code page.
String wideOfAnsi(const String& text) {
    String wide;
    toWide(text.c_str(), text.length(), wide, kCodePageSystem);
    return wide;
}

String narrowOf(const String& wide) {
    String narrow;
    toNarrow(wide.w_str(), wide.wideLength(), narrow, kCodePageSystem, "?");
    return narrow;
}

// Paths and commands are stored in the narrow path form ("|" and UTF-8 when needed).
String wideOfPath(const String& path8) {
    String wide;
    pathToWide(path8.c_str(), path8.length(), wide);
    return wide;
}

// A field that would split or break its "[Associations]" line in the uninstall data.
bool breaksListLine(const String& field) {
    const char* p = field.c_str();
    for (int32_t i = 0; i < field.length(); ++i) {
        if (p[i] == '\r' || p[i] == '\n') return true;
        if (p[i] == '~' && i + 2 < field.length() && p[i + 1] == '!' && p[i + 2] == '~')
            return true;
    }
    return false;
}

// The extension as an error line may show it: on one line.
String shownName(const String& text) {
    String shown = text;
    for (int32_t i = 0; i < shown.length(); ++i)
        if (shown.get(i) == '\r' || shown.get(i) == '\n') shown.set(i, ' ');
    return shown;
}

class AssociationWriter {
  public:
    AssociationWriter(const AssociationSettings& settings, AssociationSystem& system,
                      Vector<FileAssociation>& associations, Reporter& reporter)
        : settings_(settings),
          backup_(associationBackupName(settings.productName)),
          system_(system),
          associations_(associations),
          reporter_(reporter) {}

    void run(const ScriptAssociation& record) {
        if (record.Extension.empty()) return;
        if (!record.Language.empty() && !(record.Language == settings_.languageName)) return;

        extension8_ = record.Extension;
        if (extension8_.get(0) != '.') extension8_.prepend(".");
        if (refused(record)) return;
        extension_ = wideOfAnsi(extension8_);
        label8_ = record.Label;
        label_ = wideOfAnsi(label8_);
        reuse_ = label8_.empty() || label8_.get(0) == '!';
        command_ = wideOfPath(record.Command);
        system_.expand(command_);
        count_ = 0;

        bool openWithOnly = record.Mode == kAssociationOpenWithOnly;
        if (openWithOnly && !openWithLabel()) return;
        if (system_.openKey(extension_, !label8_.empty())) {
            if (!openWithOnly && !chooseType()) return;
            if (!label_.empty() && (openWithOnly || record.Verb.compareNoCase(String("open")) == 0))
                listUnderOpenWith();
        } else if (reuse_) {
            reporter_.log(formatWide(u"Association failed/key inaccessible:  \"%s\".\r\n\r\n",
                                     extension_.w_str()));
            return;
        }

        bool commandWritten = writeType(record);
        associations_.append(FileAssociation{extension8_, label8_, record.Verb, record.Icon});
        if (!commandWritten)
            reporter_.error(format("Failed to associate file type:  \"%s\".\r\n\r\n",
                                   shownName(extension8_).c_str()));
        if (count_ == 2)
            reporter_.log(
                formatWide(u"Associated %s with %s\r\n", extension_.w_str(), command_.w_str()));
    }

  private:
    // A record is refused before anything is written when its line for the uninstaller could
    // not be read back as written, or when it names no verb (the uninstaller drops such lines).
    bool refused(const ScriptAssociation& record) {
        const char* field = nullptr;
        if (breaksListLine(extension8_))
            field = "extension";
        else if (breaksListLine(record.Label))
            field = "label";
        else if (record.Verb.empty() || breaksListLine(record.Verb))
            field = "verb";
        else if (breaksListLine(record.Icon))
            field = "icon";
        if (!field) return false;
        refuse(field);
        return true;
    }

    void refuse(const char* field) {
        reporter_.error(format("Association refused/unusable %s:  \"%s\".\r\n\r\n", field,
                               shownName(extension8_).c_str()));
    }

    // Settles the type the extension names: an existing one when the record asks to reuse it,
    // else the record's label, written as the extension's default value. False ends the record.
    bool chooseType() {
        if (reuse_) {
            String current = system_.readText(extension_, String());
            if (!current.empty()) {
                String current8 = narrowOf(current);
                if (breaksListLine(current8)) {
                    refuse("label");
                    return false;
                }
                label_ = current;
                label8_ = current8;
            } else if (!label8_.empty()) {
                label8_.removeFront(1);
                label_ = wideOfAnsi(label8_);
                reuse_ = false;
            } else {
                reporter_.log(formatWide(u"Association failed/no label:  \"%s\".\r\n\r\n",
                                         extension_.w_str()));
                return false;
            }
        }
        if (!reuse_ && replaceDefault(extension_, label_)) count_ = 1;
        return true;
    }

    // A record that only lists its type under "OpenWithProgids" leaves the extension's type
    // alone, so there is no existing type to reuse: it names its own, without the "!".
    bool openWithLabel() {
        if (label8_.get(0) == '!') label8_.removeFront(1);
        if (label8_.empty()) {
            reporter_.log(
                formatWide(u"Association failed/no label:  \"%s\".\r\n\r\n", extension_.w_str()));
            return false;
        }
        label_ = wideOfAnsi(label8_);
        reuse_ = false;
        return true;
    }

    void listUnderOpenWith() {
        String key = joinPath(extension_, String(u"OpenWithProgids"));
        if (!system_.openKey(key, true) || !system_.writeText(key, label_, String())) return;
        String line = extension_;
        line.appendWide(u" Open With ");
        line.append(command_);
        line.appendWide(u"\r\n");
        reporter_.log(line);
    }

    // The type's own keys; true when the command was written.
    bool writeType(const ScriptAssociation& record) {
        if (!system_.openKey(label_, true)) return false;
        String description = wideOfAnsi(record.Description);
        String blank = description;
        blank.trimWide();
        if (!reuse_ && !blank.empty()) replaceDefault(label_, description);

        if (!record.Icon.empty()) {
            String icon = wideOfPath(record.Icon);
            system_.expand(icon);
            if (!isAbsolutePath(icon)) icon = joinPath(settings_.installDir, icon);
            String key = joinPath(label_, String(u"DefaultIcon"));
            if (system_.openKey(key, true)) replaceDefault(key, icon);
        }

        String shell = joinPath(label_, String(u"shell"));
        if (!system_.openKey(shell, true)) return false;
        String verb = wideOfAnsi(record.Verb);
        if (record.Mode == kAssociationDefaultVerb) replaceDefault(shell, verb);
        String verbKey = joinPath(shell, verb);
        if (!system_.openKey(verbKey, true)) return false;
        system_.writeText(verbKey, String(), wideOfAnsi(record.VerbName));
        String commandKey = joinPath(verbKey, String(u"command"));
        if (!system_.openKey(commandKey, true) || !replaceDefault(commandKey, command_))
            return false;
        ++count_;
        return true;
    }

    // Writes the default value of an open key. A different value that was there is kept in
    // the backup value first, unless a backup is already there: after another program changed
    // the value since an earlier installation, the first backup still holds what the
    // uninstaller must bring back.
    bool replaceDefault(const String& key, const String& text) {
        String current = system_.readText(key, String());
        if (!current.empty() && !(current == text) && system_.readText(key, backup_).empty())
            system_.writeText(key, backup_, current);
        return system_.writeText(key, String(), text);
    }

    const AssociationSettings& settings_;
    String backup_;
    AssociationSystem& system_;
    Vector<FileAssociation>& associations_;
    Reporter& reporter_;

    // The record in hand.
    String extension8_;
    String extension_;
    String label8_;
    String label_;
    String command_;
    bool reuse_ = false;
    int count_ = 0;
};

}  // namespace

void registerFileAssociations(const Vector<ScriptAssociation>& records,
                              const AssociationSettings& settings, AssociationSystem& system,
                              Vector<FileAssociation>& associations, Reporter& reporter) {
    AssociationWriter writer(settings, system, associations, reporter);
    for (int32_t i = 0; i < records.count(); ++i) writer.run(records[i]);
}

}  // namespace tessarin
