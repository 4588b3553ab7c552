"""Firewall exceptions, end to end under Wine: a product whose manifest lists ports and programs
is installed silently; Install.log names each exception, Uninstall.DAT lists for removal the ones
added and not marked to stay, and the quiet uninstallation leaves the prefix as it was.

Wine's firewall objects accept every exception and keep none (nothing reaches the registry or
the disk), so the prefix cannot show the exceptions themselves, nor that an exception someone
else made stays out of the record; the native tests show those over a firewall that keeps
them."""
import pathlib
import re
import shutil
import tempfile
import unittest

import snapshot
import winehelper as wh
from test_uninstall import run_uninstaller, uninstall_command

STAGE = "tessarin-firewall-stage"  # C:\<STAGE>\<installer>
ROOT = "tessarin-firewall"  # C:\<ROOT>\<case>: install folders
NAME = "Tessarin Firewall"

MANIFEST = r"""firewall = ["8123;Tessarin Web;3;", "bin\\tool.exe;;0;", "8124;Kept;1;1",
            "missing.exe;Gone;0;"]
[product]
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
into = "bin"
""" % (NAME, NAME)


def linux_path(windows):
    assert windows[:3].upper() == "C:\\", windows
    return wh.drive_c(*windows[3:].split("\\"))


def sections(record):
    """{section name: [lines]} of an Uninstall.DAT text; "" holds the deletion list."""
    found = {}
    name = ""
    for line in record.split("\r\n"):
        match = re.fullmatch(r"\[(\w+)\]", line)
        if match:
            name = match.group(1)
        elif line:
            found.setdefault(name, []).append(line)
    return found


class FirewallExceptions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="tessarin-firewall-"))
        # The install folders' parent exists before any snapshot, as a chosen parent would.
        wh.drive_c(ROOT).mkdir(exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        if wh.reg_values(wh.UNINSTALL + "\\" + NAME) is not None:
            run_uninstaller(uninstall_command(NAME))
        wh.reg_delete(wh.UNINSTALL + "\\" + NAME)
        shutil.rmtree(wh.drive_c(ROOT), ignore_errors=True)
        shutil.rmtree(wh.drive_c(STAGE), ignore_errors=True)
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_exceptions_are_logged_recorded_and_the_uninstallation_leaves_nothing(self):
        folder = self.work / "product"
        (folder / "bin").mkdir(parents=True)
        (folder / "bin" / "tool.exe").write_bytes(b"MZ")
        result = wh.build_from_manifest(folder, MANIFEST, folder / "setup.exe")
        self.assertEqual(result.returncode, 0, result.stderr)
        _, installer = wh.stage_program(folder / "setup.exe", STAGE, "firewall.exe")

        before = snapshot.take()
        target = "C:\\%s\\product" % ROOT
        code = wh.Process('"%s" /silent /d:"%s"' % (installer, target)).wait()
        try:
            self.assertEqual(code, 0)
            log = linux_path(target + "\\Uninstall\\Install.log").read_bytes().decode("utf-8")
            self.assertIn("Added firewall exception: TCP port 8123\r\n"
                          "Added firewall exception: UDP port 8123\r\n"
                          "Added firewall exception: %s\\bin\\tool.exe\r\n"
                          "Added firewall exception: TCP port 8124\r\n"
                          "Failed to add firewall exception for \"%s\\missing.exe\": file does "
                          "not exist\r\n" % (target, target), log)
            # Firewall failures are logged only.
            self.assertNotIn("*** FAILURE SUMMARY ***", log)
            record = sections(linux_path(target + "\\Uninstall\\Uninstall.DAT").read_bytes()
                              .decode("cp1252"))
            self.assertEqual(record.get("Firewall"), ["8123;Tessarin Web;3;", "bin\\tool.exe;;0;"])
        finally:
            uninstalled = (run_uninstaller(uninstall_command(NAME))
                           if wh.reg_values(wh.UNINSTALL + "\\" + NAME) is not None else None)
        self.assertEqual(uninstalled, 0)
        self.assertIsNone(wh.reg_values(wh.UNINSTALL + "\\" + NAME))
        differences = snapshot.diff(before, snapshot.take())
        self.assertEqual(differences, [], "left behind:\n" + "\n".join(differences))


if __name__ == "__main__":
    wh.main(verbosity=2)
