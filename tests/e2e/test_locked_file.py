"""A target held open by another process: the installation registers its replacement for the
next restart, logs that a reboot will be required and asks for the restart; a restart of the
prefix (wineboot -r) puts the new file in place. A control-panel applet whose file is held is
registered all the same, naming the file the restart puts there."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

import winehelper as wh

NAME = "Tessarin Locked Fixture"
INSTALL_DIR = "C:\\tessarin-locked\\" + NAME
HELD = INSTALL_DIR + "\\held.dat"
HELD_APPLET = INSTALL_DIR + "\\held.cpl"
APPLET_CLASS = "{3F6A1C2E-9B47-4D85-A0E3-6C2B8D1F7E94}"
APPLET_KEY = "HKLM\\Software\\Classes\\CLSID\\" + APPLET_CLASS
NAMESPACE_KEY = ("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\"
                 "NameSpace\\" + APPLET_CLASS)
NEW = 1600000000
QUESTION = "Restart the computer now to finish the installation?"
# The installation is automatic (/a), so without no-reboot-without-asking it would restart the
# prefix at once; with it the question is shown and the test answers No.
MANIFEST = """[product]
name = "%s"
version = "1.0"
[options]
%sbackground = false
replace-at-reboot = true
no-reboot-without-asking = true
[uninstall]
key-name = "%s"
subfolder = "Uninstall"
[[languages]]
name = "English"
messages = { 37 = "%s" }
[[files]]
source = "files"
[[files]]
source = "applet"
kind = "applet"
applet-class = "%s"
applet-name = "Held Applet"
""" % (NAME, wh.NO_WIZARD, NAME, QUESTION, APPLET_CLASS)


class LockedFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="tessarin-locked-"))
        (cls.work / "files").mkdir()
        for name in ("held.dat", "free.txt"):
            (cls.work / "files" / name).write_bytes(b"new " + name.encode() + b"\r\n")
            os.utime(cls.work / "files" / name, (NEW, NEW))
        (cls.work / "applet").mkdir()
        (cls.work / "applet" / "held.cpl").write_bytes(b"new applet\r\n")
        cls.exe = cls.work / "locked-setup.exe"
        result = wh.build_from_manifest(cls.work, MANIFEST, cls.exe)
        assert result.returncode == 0, result.stderr
        cls.key = wh.UNINSTALL + "\\" + NAME
        cls.target = wh.drive_c("tessarin-locked", NAME)
        cls.clean()

    @classmethod
    def clean(cls):
        for key in (cls.key, APPLET_KEY, NAMESPACE_KEY):
            wh.reg_delete(key)
        shutil.rmtree(cls.target, ignore_errors=True)

    @classmethod
    def tearDownClass(cls):
        cls.clean()
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_held_file_is_replaced_after_a_restart(self):
        self.target.mkdir(parents=True)
        (self.target / "held.dat").write_bytes(b"old\r\n")
        (self.target / "held.cpl").write_bytes(b"old applet\r\n")
        # The unit binary's holder role opens the file without sharing and marks that it has.
        holders = [subprocess.Popen([wh.LOADER, str(wh.BUILD / "wine_tests.exe"),
                                     "--hold-file=" + held], env=wh.ENV,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                   for held in (HELD, HELD_APPLET)]
        try:
            for name in ("held.dat.held", "held.cpl.held"):
                wh.wait_for((self.target / name).exists, "the holder of " + name)
            process = wh.run_installer(self.exe, "lockedtest", '/a /d:"%s"' % INSTALL_DIR)
            window = wh.read_window(process.pid)
            self.assertEqual(wh.message_box_text(window), QUESTION)
            wh.press(process.pid, "No")
            self.assertEqual(process.wait(), 1)
            self.assertEqual((self.target / "held.dat").read_bytes(), b"old\r\n")
            self.assertEqual((self.target / "free.txt").read_bytes(), b"new free.txt\r\n")
        finally:
            for holder in holders:
                holder.kill()
                holder.wait()
        log = (self.target / "Uninstall" / "Install.log").read_bytes().decode("utf-8")
        self.assertIn('"%s" was successfully registered for replacement.\r\nTemporary file is "'
                      % HELD, log)
        self.assertIn("\r\nReboot will be required.\r\n", log)
        # The applet is registered before its file is in place, pointing at the file to come.
        self.assertIn('"%s" was successfully registered for replacement.' % HELD_APPLET, log)
        self.assertIn('Registering control panel applet "Held Applet"...OK\r\n', log)
        self.assertEqual(wh.reg_values(APPLET_KEY + "\\DefaultIcon")["(Default)"][1], HELD_APPLET)
        self.assertEqual(wh.reg_values(NAMESPACE_KEY)["(Default)"][1], "Held Applet")
        restart = subprocess.run([wh.WINE64, "wineboot", "-r"], env=wh.ENV, capture_output=True,
                                 timeout=120)
        self.assertEqual(restart.returncode, 0, restart.stderr)
        self.assertEqual((self.target / "held.dat").read_bytes(), b"new held.dat\r\n")
        self.assertEqual((self.target / "held.dat").stat().st_mtime, NEW)
        # Only the held file went through a temporary name; none is left beside it.
        self.assertEqual((self.target / "held.cpl").read_bytes(), b"new applet\r\n")
        for name in ("held.dat.held", "held.cpl.held"):
            (self.target / name).unlink()
        self.assertEqual(sorted(p.name for p in self.target.iterdir()),
                         ["Uninstall", "free.txt", "held.cpl", "held.dat"])


if __name__ == "__main__":
    wh.main(verbosity=2)
