"""Component registration, end to end under Wine: one product with a COM server and a type
library for the system folder, a driver INF, an MSI package the uninstaller is to remove, a
control-panel applet and a folder for the system PATH is installed silently; every effect is read
back from the registry, the disk, Uninstall.DAT and Install.log; the quiet uninstallation then
leaves the prefix as it was. A second product brings COM servers that cannot register: the
installation stands, its log says so, and the server that refused is among its errors.

The fixtures come from the build tree (tests/fixtures/, built with the tree): the COM server of
the tree's own bitness, whose registration follows its file name ("fail" in the name refuses),
the same DLL without entry points, the type library, the MSI package and the INF."""
import pathlib
import re
import shutil
import tempfile
import unittest

import snapshot
import winehelper as wh
from test_uninstall import run_uninstaller, uninstall_command

STAGE = "tessarin-components-stage"  # C:\<STAGE>\<installer>
ROOT = "tessarin-components"  # C:\<ROOT>\<case>: install folders

# What the fixtures register (tests/fixtures/).
COM_CLASS = "{6B1E3A52-4C0F-4D7A-9E21-5A3C8F0B7D14}"
TYPE_LIBRARY = "{4E7C2B19-8D3A-4F65-B0C1-2A9E6D5F3817}"
TYPE_LIBRARY_NAME = "Tessarin component fixture library"
APPLET_CLASS = "{D5E8A0C4-2B71-4F39-86A3-1C9E7B40F25D}"
APPLET_NAME = "Tessarin Fixture Applet"
APPLET_ARGUMENTS = "--fixture-panel"
# The MSI package is a 32-bit one: on a 64-bit system (as the prefix is) Windows Installer puts
# its file below "Program Files (x86)" and its value below Software\WOW6432Node, whichever
# installer starts it.
MSI_FILE = wh.drive_c("Program Files (x86)", "Tessarin Msi Fixture", "fixture.txt")
MSI_KEY = "HKLM\\Software\\WOW6432Node\\Tessarin Msi Fixture"

# Where the system folder's files are: a 32-bit program names it system32 as every program does
# (and so do the paths it registers), and the system redirects it to SysWOW64. A COM server
# registers in the registry view of its own bitness; type libraries are registered in the one
# key both views share.
SYSTEM_FOLDER = "system32" if wh.IS_64BIT else "syswow64"
CLASSES = "HKLM\\Software\\Classes" if wh.IS_64BIT else "HKLM\\Software\\Classes\\Wow6432Node"
# The applet's keys are written in the 64-bit view by every installer.
APPLET_KEY = "HKLM\\Software\\Classes\\CLSID\\" + APPLET_CLASS
NAMESPACE_KEY = ("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\"
                 "NameSpace\\" + APPLET_CLASS)
ENVIRONMENT = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"


def manifest(name, sets, product=""):
    return """[product]
name = "%s"
%s[options]
background = false
log = true
conventional-exit-codes = true
[uninstall]
key-name = "%s"
subfolder = "Uninstall"
%s""" % (name, product, name, sets)


FULL_SETS = """[[files]]
source = "com"
kind = "system-com"
[[files]]
source = "typelib"
kind = "system-typelib"
[[files]]
source = "driver"
kind = "driver"
[[files]]
source = "msi"
kind = "msi"
remember-package = true
[[files]]
source = "applet"
kind = "applet"
applet-class = "%s"
applet-name = "%s"
arguments = "%s"
[[files]]
source = "bin"
into = "bin"
""" % (APPLET_CLASS, APPLET_NAME, APPLET_ARGUMENTS)

FAILING_SETS = """[[files]]
source = "com"
kind = "system-com"
"""


def place(folder, source, name):
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(wh.BUILD / source, folder / name)


def linux_path(windows):
    assert windows[:3].upper() == "C:\\", windows
    return wh.drive_c(*windows[3:].split("\\"))


def system_path():
    values = wh.reg_values(ENVIRONMENT)
    return next(value for name, value in values.items() if name.lower() == "path")


def default_value(key):
    values = wh.reg_values(key)
    return values.get("(Default)", (None, None))[1] if values is not None else None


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


class Components(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="tessarin-components-"))
        cls.names = []
        # The install folders' parent exists before any snapshot, as a chosen parent would.
        wh.drive_c(ROOT).mkdir(exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        # What an installation whose checks failed before its uninstallation may have left.
        for name in cls.names:
            if wh.reg_values(wh.UNINSTALL + "\\" + name) is not None:
                run_uninstaller(uninstall_command(name))
            wh.reg_delete(wh.UNINSTALL + "\\" + name)
        if wh.reg_values(MSI_KEY) is not None:
            package = wh.windows_path(wh.BUILD / "component_package.msi")
            wh.run_system64("msiexec.exe", "/x", package, "/qn")
        for key in (CLASSES + "\\CLSID\\" + COM_CLASS, "HKLM\\Software\\Classes\\TypeLib\\" +
                    TYPE_LIBRARY, APPLET_KEY, NAMESPACE_KEY):
            wh.reg_delete(key)
        for value in wh.reg_values(wh.SHARED_DLLS) or {}:
            if "\\tessarin_" in value.lower():
                wh.run_system64("reg.exe", "delete", wh.SHARED_DLLS, "/v", value, "/f")
        for leftover in [*wh.drive_c("windows", SYSTEM_FOLDER).glob("tessarin_*"),
                         *wh.drive_c("windows", "inf").glob("tessarin_components.*")]:
            leftover.unlink()
        shutil.rmtree(wh.drive_c(ROOT), ignore_errors=True)
        shutil.rmtree(wh.drive_c(STAGE), ignore_errors=True)
        shutil.rmtree(cls.work, ignore_errors=True)

    def build(self, name, sets, product=""):
        """Builds the product from the fixture folder and stages the installer; returns its
        Windows path."""
        folder = self.work / name.replace(" ", "-")
        result = wh.build_from_manifest(folder, manifest(name, sets, product),
                                        folder / "setup.exe")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.names.append(name)
        _, windows = wh.stage_program(folder / "setup.exe", STAGE, name.replace(" ", "-") +
                                      ".exe")
        return folder, windows

    def install(self, installer, case):
        folder = "C:\\%s\\%s" % (ROOT, case)
        code = wh.Process('"%s" /silent /d:"%s"' % (installer, folder)).wait()
        return code, folder

    def build_full_product(self, name):
        folder = self.work / name.replace(" ", "-")
        place(folder / "com", "component_server.dll", "tessarin_com_server.dll")
        place(folder / "typelib", "component_library.tlb", "tessarin_components.tlb")
        place(folder / "driver", "component_driver.inf", "tessarin_components.inf")
        place(folder / "msi", "component_package.msi", "tessarin_components.msi")
        # Any bytes do as an applet: the installer registers the file, it never loads it.
        place(folder / "applet", "component_server.dll", "tessarin_applet.cpl")
        (folder / "bin").mkdir()
        (folder / "bin" / "tool.txt").write_text("tool")
        return self.build(name, FULL_SETS, 'add-to-path = "bin"\n')[1]

    def uninstall(self, name):
        """The quiet uninstallation of a registered product; None when it is not registered."""
        if wh.reg_values(wh.UNINSTALL + "\\" + name) is None:
            return None
        return run_uninstaller(uninstall_command(name))

    def assert_nothing_left(self, name, uninstalled, before):
        self.assertEqual(uninstalled, 0)
        self.assertIsNone(wh.reg_values(wh.UNINSTALL + "\\" + name))
        differences = snapshot.diff(before, snapshot.take())
        self.assertEqual(differences, [], "left behind:\n" + "\n".join(differences))

    def test_every_component_is_registered_and_the_uninstaller_takes_it_all_back(self):
        name = "Tessarin Components Full"
        installer = self.build_full_product(name)
        path_before = system_path()

        before = snapshot.take()
        code, target = self.install(installer, "full")
        try:
            self.check_installation(code, target, path_before)
        finally:
            # Also after a failed check: the next test starts from a prefix without this product.
            uninstalled = self.uninstall(name)
        self.assert_nothing_left(name, uninstalled, before)

    def test_a_reinstallation_keeps_what_the_first_one_registered_for_removal(self):
        """The second run finds the driver package in the store and the applet's keys there:
        it adds neither to its own record, and the first run's lines are carried over, so
        that the one uninstallation still takes everything back."""
        name = "Tessarin Components Again"
        installer = self.build_full_product(name)
        path_before = system_path()
        before = snapshot.take()
        try:
            for _ in range(2):
                code, target = self.install(installer, "again")
                self.assertEqual(code, 0)
            log = linux_path(target + "\\Uninstall\\Install.log").read_bytes().decode("utf-8")
            second = log[log.index("Install type: Reinstall"):]
            self.assertIn("Already in the driver store", second)
            self.assertNotIn("Final driver location", second)
            record = sections(linux_path(target + "\\Uninstall\\Uninstall.DAT").read_bytes()
                              .decode("cp1252"))
            self.assertEqual(len(record.get("INF", [])), 1, record)
            self.assertTrue(linux_path(record["INF"][0]).is_file())
            self.assertEqual(len(record.get("MSI", [])), 1, record)
            listed = {line.lower() for line in record.get("", [])}
            for key in (APPLET_KEY, NAMESPACE_KEY):
                self.assertIn(("*\\" + key).lower(), listed)
            self.assertEqual(system_path(),
                             ("REG_EXPAND_SZ", path_before[1] + ";" + target + "\\bin"))
        finally:
            uninstalled = self.uninstall(name)
        self.assert_nothing_left(name, uninstalled, before)

    def check_installation(self, code, target, path_before):
        """Every effect of the full product's installation into target."""
        self.assertEqual(code, 0)
        log = linux_path(target + "\\Uninstall\\Install.log").read_bytes().decode("utf-8")
        record = sections(linux_path(target + "\\Uninstall\\Uninstall.DAT").read_bytes()
                          .decode("cp1252"))
        listed = {line.lower() for line in record.get("", [])}

        # The COM server: in the system folder with its shared count, registered by itself.
        server = "C:\\windows\\system32\\tessarin_com_server.dll"
        self.assertTrue(wh.drive_c("windows", SYSTEM_FOLDER, "tessarin_com_server.dll").is_file())
        self.assertRegex(log,
                         r'Registering COM File "[^"]*\\tessarin_com_server\.dll"\.\.\.OK\r\n')
        server_key = wh.reg_values(CLASSES + "\\CLSID\\" + COM_CLASS + "\\InprocServer32")
        self.assertIsNotNone(server_key, "the COM server did not register")
        self.assertEqual(server_key["(Default)"][1].lower(), server.lower())
        self.assertEqual(server_key["ThreadingModel"][1], "Apartment")
        self.assertEqual(wh.reg_values(CLASSES + "\\CLSID\\" + COM_CLASS)["FileName"][1].lower(),
                         "tessarin_com_server.dll")
        counted = {value.lower(): data for value, data in
                   (wh.reg_values(wh.SHARED_DLLS) or {}).items()}
        self.assertEqual(counted.get(server.lower(), (None, None))[1], "0x1")

        # The type library: in the system folder, registered with its version.
        library = "C:\\windows\\system32\\tessarin_components.tlb"
        self.assertRegex(log, r'Registering Type Library "[^"]*\\tessarin_components\.tlb"'
                              r'\.\.\.OK\r\n')
        version_key = "HKLM\\Software\\Classes\\TypeLib\\%s\\1.0" % TYPE_LIBRARY
        self.assertEqual(default_value(version_key), TYPE_LIBRARY_NAME)
        platform = "win64" if wh.IS_64BIT else "win32"
        self.assertEqual((default_value(version_key + "\\0\\" + platform) or "").lower(),
                         library.lower())

        # The driver: copied into the system's INF folder, that copy recorded for removal.
        # Windows names the copy oemN.inf; Wine keeps the INF's own name while the folder has no
        # INF of that name.
        inf = target + "\\tessarin_components.inf"
        self.assertIn('Installing driver "%s"...OK\r\n' % inf, log)
        match = re.search(r"Final driver location: (.*)\r\n", log)
        self.assertIsNotNone(match, "no driver location in the log")
        stored = match.group(1)
        self.assertRegex(stored.lower(),
                         r"^c:\\windows\\inf\\(oem\d+|tessarin_components)\.inf$")
        self.assertEqual(linux_path(stored).read_bytes(),
                         (wh.BUILD / "component_driver.inf").read_bytes())
        self.assertEqual(record.get("INF"), [stored])

        # The MSI package: installed through Windows Installer and remembered for removal.
        package = target + "\\tessarin_components.msi"
        self.assertIn('Installing MSI package "%s"...OK\r\n' % package, log)
        self.assertTrue(MSI_FILE.is_file())
        self.assertEqual(wh.reg_values(MSI_KEY), {"Installed": ("REG_SZ", "yes")})
        self.assertEqual(len(record.get("MSI", [])), 1)
        self.assertRegex(record["MSI"][0], r'^"%s",\d+$' % re.escape(package))

        # The applet: its class and its Control Panel entry, in the 64-bit view, recorded.
        applet = target + "\\tessarin_applet.cpl"
        self.assertIn('Registering control panel applet "%s"...OK\r\n' % APPLET_NAME, log)
        self.assertEqual(default_value(APPLET_KEY), APPLET_NAME)
        self.assertEqual(default_value(APPLET_KEY + "\\DefaultIcon"), applet)
        self.assertEqual(default_value(APPLET_KEY + "\\Shell\\Open\\Command"),
                         '"%s" %s' % (applet, APPLET_ARGUMENTS))
        self.assertEqual(default_value(NAMESPACE_KEY), APPLET_NAME)
        for key in (APPLET_KEY, NAMESPACE_KEY):
            self.assertIn(("*\\" + key).lower(), listed)

        # The PATH: the bin folder appended.
        self.assertEqual(system_path(),
                         ("REG_EXPAND_SZ", path_before[1] + ";" + target + "\\bin"))

    def test_servers_that_cannot_register_are_reported_and_the_installation_stands(self):
        name = "Tessarin Components Failing"
        folder = self.work / name.replace(" ", "-")
        # The server refuses to register by its name; the other has no entry point at all.
        place(folder / "com", "component_server.dll", "tessarin_com_fail.dll")
        place(folder / "com", "entryless_server.dll", "tessarin_entryless.dll")
        _, installer = self.build(name, FAILING_SETS)
        code, target = self.install(installer, "failing")
        try:
            log = linux_path(target + "\\Uninstall\\Install.log").read_bytes().decode("utf-8")
            self.assertRegex(log, r'Registering COM File "[^"]*fail[^"]*"\.\.\.FAILED')
            self.assertRegex(log, r'Registering COM File "[^"]*\\tessarin_entryless\.dll"'
                                  r'\.\.\.FAILED, code \d+\r\n')
            self.assertIsNone(wh.reg_values(CLASSES + "\\CLSID\\" + COM_CLASS))
            # A server whose own registration says it failed is in the error list; one that
            # cannot be registered at all is logged only. The installation stands all the same
            # and is registered for removal.
            summary = log[log.index("*** FAILURE SUMMARY ***"):]
            self.assertRegex(summary, r"\r\nFailed to register COM file tessarin_com_fail\.dll, "
                                      r"code 0x80040201(: [^\r]*)?\r\n$")
            # With the conventional codes, an installation with errors ends as failed.
            self.assertEqual(code, 1603)
            for server in ("tessarin_com_fail.dll", "tessarin_entryless.dll"):
                self.assertTrue(wh.drive_c("windows", SYSTEM_FOLDER, server).is_file(), server)
            self.assertIsNotNone(wh.reg_values(wh.UNINSTALL + "\\" + name))
        finally:
            if wh.reg_values(wh.UNINSTALL + "\\" + name) is not None:
                run_uninstaller(uninstall_command(name))
        for server in ("tessarin_com_fail.dll", "tessarin_entryless.dll"):
            self.assertFalse(wh.drive_c("windows", SYSTEM_FOLDER, server).exists(), server)


if __name__ == "__main__":
    wh.main(verbosity=2)
