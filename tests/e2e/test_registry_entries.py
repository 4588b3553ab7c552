"""Registry entries and the merge file, end to end under Wine: a product whose manifest gives a
product key, a registry table and a merge file is installed silently; each value and key is read
back from the prefix's registry, Uninstall.DAT carries the table in UTF-8, the merge file's
temporary copy is gone, and the quiet uninstallation leaves the prefix as it was.

The table lists its values before its keys, deepest key first: the uninstaller deletes a key of
the table only when it is empty by the time it reaches it. The merge file's value is taken back
by a removal-only record (action 2), as a product that merges would do."""
import pathlib
import shutil
import tempfile
import unittest

import snapshot
import winehelper as wh
from test_uninstall import run_uninstaller, uninstall_command

STAGE = "tessarin-registry-stage"  # C:\<STAGE>\<installer>
ROOT = "tessarin-registry"  # C:\<ROOT>\<case>: install folders
NAME = "Tessarin Registry"
KEY = "Software\\TessarinRegistryTest"
# The product is of either bitness: its machine keys are in the installer's own view, the 32-bit
# one (WOW6432Node) in the 32-bit tier. The user's Software key is the same in both views.
MACHINE_KEY = "HKLM\\" + (KEY if wh.IS_64BIT else "Software\\WOW6432Node\\TessarinRegistryTest")

ENTRIES = [
    "\\HKLM\\%s\\Entries,Folder,1,%%InstallDir%%\\data,3" % KEY,
    "\\HKLM\\%s\\Entries,Count,4,42,3" % KEY,
    "\\HKLM\\%s\\Entries,Big,11,4294967297,5" % KEY,
    "\\HKLM\\%s\\Entries,Bytes,3,01 ab FF,3" % KEY,
    "\\HKLM\\%s\\Entries,Gr\u00f6\u00dfe,2,%%PATH%%,3" % KEY,
    "\\HKLM\\%s\\Entries,Merged,1,,2" % KEY,
    "\\HKLM\\%s\\Entries,Absent,1,x,4" % KEY,
    "\\HKLM\\%s\\Entries,Broken,4,12x,3" % KEY,
    "\\HKLM\\%s\\Entries,Short" % KEY,
    "\\HKAU\\%s\\User,Lang,1,en,3" % KEY,
    "\\HKLM\\%s\\Entries\\Empty" % KEY,
    "\\HKLM\\%s\\Entries" % KEY,
    "\\HKLM\\%s" % KEY,
    "\\HKAU\\%s\\User" % KEY,
    "\\HKAU\\%s" % KEY,
]

MERGE = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\%s\\Entries]\r\n\"Merged\"=\"yes\"\r\n" % KEY

MANIFEST = """[product]
name = "%s"
registry-key = "TessarinRegistryTest\\\\Product"
[options]
background = false
log = true
conventional-exit-codes = true
[uninstall]
key-name = "%s"
subfolder = "Uninstall"
[registry]
entries = [%s]
merge-file = "merge.reg"
[[files]]
source = "bin"
into = "bin"
""" % (NAME, NAME, ", ".join('"%s"' % e.replace("\\", "\\\\") for e in ENTRIES))


def linux_path(windows):
    assert windows[:3].upper() == "C:\\", windows
    return wh.drive_c(*windows[3:].split("\\"))


class RegistryEntries(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="tessarin-registry-"))
        wh.drive_c(ROOT).mkdir(exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        if wh.reg_values(wh.UNINSTALL + "\\" + NAME) is not None:
            run_uninstaller(uninstall_command(NAME))
        wh.reg_delete(wh.UNINSTALL + "\\" + NAME)
        wh.reg_delete(MACHINE_KEY)
        wh.reg_delete("HKCU\\" + KEY)
        shutil.rmtree(wh.drive_c(ROOT), ignore_errors=True)
        shutil.rmtree(wh.drive_c(STAGE), ignore_errors=True)
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_entries_and_merge_file_are_applied_and_the_uninstallation_takes_them_back(self):
        folder = self.work / "product"
        (folder / "bin").mkdir(parents=True)
        (folder / "bin" / "tool.exe").write_bytes(b"MZ")
        (folder / "merge.reg").write_bytes(MERGE.encode("ascii"))
        result = wh.build_from_manifest(folder, MANIFEST, folder / "setup.exe")
        self.assertEqual(result.returncode, 0, result.stderr)
        _, installer = wh.stage_program(folder / "setup.exe", STAGE, "registry.exe")

        before = snapshot.take()
        target = "C:\\%s\\product" % ROOT
        code = wh.Process('"%s" /silent /d:"%s"' % (installer, target)).wait()
        try:
            # The two malformed records reach the error list: installed, with errors.
            self.assertEqual(code, 1603)
            values = wh.reg_values(MACHINE_KEY + "\\Entries")
            self.assertIsNotNone(values)
            self.assertEqual(values.get("Folder"), ("REG_SZ", target + "\\data"))
            self.assertEqual(values.get("Count"), ("REG_DWORD", "0x2a"))
            self.assertEqual(values.get("Bytes"), ("REG_BINARY", "01ABFF"))
            self.assertEqual(values.get("Merged"), ("REG_SZ", "yes"))
            self.assertIn(("REG_EXPAND_SZ", "%PATH%"), values.values())
            for absent in ("Big", "Absent", "Broken", "Short"):
                self.assertNotIn(absent, values)
            self.assertIsNotNone(wh.reg_values(MACHINE_KEY + "\\Entries\\Empty"))
            self.assertIsNotNone(wh.reg_values(MACHINE_KEY + "\\Product"))
            self.assertEqual(wh.reg_values("HKCU\\%s\\User" % KEY), {"Lang": ("REG_SZ", "en")})
            self.assertIsNotNone(wh.reg_values("HKCU\\%s\\Product" % KEY))

            log = linux_path(target + "\\Uninstall\\Install.log").read_bytes().decode("utf-8")
            self.assertIn("Merging registry file...OK\r\n", log)
            summary = log.index("*** FAILURE SUMMARY ***")
            self.assertIn("Illegal registry data: %s\r\n" % ENTRIES[7], log[summary:])
            self.assertIn("Illegal registry entry: %s\r\n" % ENTRIES[8], log[summary:])

            record = linux_path(target + "\\Uninstall\\Uninstall.DAT").read_bytes()
            table = "".join(e + "\r\n" for e in ENTRIES).encode("utf-8")
            self.assertIn(b"[Registry2]\r\n" + table, record)
        finally:
            uninstalled = (run_uninstaller(uninstall_command(NAME))
                           if wh.reg_values(wh.UNINSTALL + "\\" + NAME) is not None else None)
        self.assertEqual(uninstalled, 0)
        self.assertIsNone(wh.reg_values(MACHINE_KEY))
        self.assertIsNone(wh.reg_values("HKCU\\" + KEY))
        # Nothing is left behind either: the merge file's temporary copy included.
        differences = snapshot.diff(before, snapshot.take())
        self.assertEqual(differences, [], "left behind:\n" + "\n".join(differences))


if __name__ == "__main__":
    wh.main(verbosity=2)
