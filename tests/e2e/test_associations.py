"""File associations, end to end under Wine: a product registers a file type for an extension
that already has one, installed silently; the new type, the backup of the replaced one and the
"[Associations]" line are read back; the quiet uninstallation puts the old type back and leaves
the prefix as it was before the installation."""
import pathlib
import shutil
import tempfile
import unittest

import snapshot
import winehelper as wh
from test_uninstall import run_uninstaller, uninstall_command

STAGE = "tessarin-associations-stage"
ROOT = "tessarin-associations"
NAME = "Tessarin Associations"
EXTENSION = ".tsrassoc"
OLD_TYPE = "Tessarin.AssocOld"
NEW_TYPE = "Tessarin.AssocDoc"
BACKUP = NAME + " Backup"
# File types and extensions are shared by both registry views (as on Windows 7 and later): what
# the 32-bit installer writes without a view flag is where a 64-bit program looks.
VIEW = "/reg:64"

MANIFEST = """[product]
name = "%s"
[options]
background = false
log = true
conventional-exit-codes = true
[uninstall]
key-name = "%s"
subfolder = "Uninstall"
[[files]]
source = "bin"
[[associations]]
extension = "tsrassoc"
label = "%s"
description = "Tessarin association document"
verb-name = "&Open with Tessarin"
command = "\\"%%InstallDir%%\\\\tool.exe\\" \\"%%1\\""
icon = "tool.ico,0"
""" % (NAME, NAME, NEW_TYPE)


def classes(key):
    """The values of HKCR\\key as reg.exe lists them, None when the key is missing."""
    result = wh.run_system64("reg.exe", "query", "HKCR\\" + key, VIEW)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        parts = line.split("    ")
        if len(parts) >= 3 and parts[0] == "" and parts[2].startswith("REG_"):
            values[parts[1]] = parts[3] if len(parts) > 3 else ""
    return values


def set_default(key, text):
    result = wh.run_system64("reg.exe", "add", "HKCR\\" + key, "/ve", "/d", text, "/f", VIEW)
    assert result.returncode == 0, result


class Associations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="tessarin-associations-"))
        wh.drive_c(ROOT).mkdir(exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        if wh.reg_values(wh.UNINSTALL + "\\" + NAME) is not None:
            run_uninstaller(uninstall_command(NAME))
        wh.reg_delete(wh.UNINSTALL + "\\" + NAME)
        for key in (EXTENSION, OLD_TYPE, NEW_TYPE):
            wh.run_system64("reg.exe", "delete", "HKCR\\" + key, "/f", VIEW)
        shutil.rmtree(wh.drive_c(ROOT), ignore_errors=True)
        shutil.rmtree(wh.drive_c(STAGE), ignore_errors=True)
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_type_over_an_existing_one_is_registered_and_taken_back(self):
        # Another program's association of the extension, there before the product.
        set_default(EXTENSION, OLD_TYPE)
        set_default(OLD_TYPE, "Old document")
        set_default(OLD_TYPE + "\\shell\\open\\command", 'old.exe "%1"')

        folder = self.work / "product"
        (folder / "bin").mkdir(parents=True)
        (folder / "bin" / "tool.exe").write_bytes(b"not a program")
        result = wh.build_from_manifest(folder, MANIFEST, folder / "setup.exe")
        self.assertEqual(result.returncode, 0, result.stderr)
        _, installer = wh.stage_program(folder / "setup.exe", STAGE, "setup.exe")

        before = snapshot.take()
        target = "C:\\%s\\case" % ROOT
        code = wh.Process('"%s" /silent /d:"%s"' % (installer, target)).wait()
        try:
            self.assertEqual(code, 0)
            self.assertEqual(classes(EXTENSION), {"(Default)": NEW_TYPE, BACKUP: OLD_TYPE})
            self.assertEqual(classes(EXTENSION + "\\OpenWithProgids"), {NEW_TYPE: ""})
            self.assertEqual(classes(NEW_TYPE), {"(Default)": "Tessarin association document"})
            self.assertEqual(classes(NEW_TYPE + "\\DefaultIcon"),
                             {"(Default)": target + "\\tool.ico,0"})
            self.assertEqual(classes(NEW_TYPE + "\\shell\\open"),
                             {"(Default)": "&Open with Tessarin"})
            command = '"%s\\tool.exe" "%%1"' % target
            self.assertEqual(classes(NEW_TYPE + "\\shell\\open\\command"), {"(Default)": command})
            self.assertEqual(classes(OLD_TYPE + "\\shell\\open\\command"),
                             {"(Default)": 'old.exe "%1"'})

            uninstall = wh.drive_c(ROOT, "case", "Uninstall")
            record = (uninstall / "Uninstall.DAT").read_bytes().decode("cp1252")
            self.assertIn("[Associations]\r\n%s~!~%s~!~open~!~tool.ico,0\r\n"
                          % (EXTENSION, NEW_TYPE), record)
            log = (uninstall / "Install.log").read_bytes().decode("utf-8")
            self.assertIn("%s Open With %s\r\n" % (EXTENSION, command), log)
            self.assertIn("Associated %s with %s\r\n" % (EXTENSION, command), log)
        finally:
            uninstalled = None
            if wh.reg_values(wh.UNINSTALL + "\\" + NAME) is not None:
                uninstalled = run_uninstaller(uninstall_command(NAME))
        self.assertEqual(uninstalled, 0)
        self.assertEqual(classes(EXTENSION), {"(Default)": OLD_TYPE})
        self.assertIsNone(classes(NEW_TYPE))
        differences = snapshot.diff(before, snapshot.take())
        self.assertEqual(differences, [], "left behind:\n" + "\n".join(differences))


if __name__ == "__main__":
    wh.main(verbosity=2)
