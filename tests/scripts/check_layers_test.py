#!/usr/bin/env python3
"""scripts/check-layers against the fixture tree in layers/: clean it passes, and each
BREAK_* option of the fixture makes it fail with the fault it names."""
import concurrent.futures
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-layers")

# option -> what the check must print
BROKEN = {
    "BREAK_LOWER_LINKS_APP": "fx_kvlib (kvlib) links the main program's fx_app_core",
    "BREAK_LOWER_INCLUDES_APP": "kvlib/AngledModel.cpp: includes app/core/Model.h of the main program",
    "BREAK_ANGLED_WITHOUT_LINK": "platform/AngledPort.cpp: includes kvlib/Port.h, but fx_platform does not link fx_kvlib",
    "BREAK_LOGIC_LINKS_WIDGETS": "fx_app_doc (app/doc) is a logic library but links the widget library fx_app_ui",
    "BREAK_LOGIC_INCLUDES_WIDGET_HEADER":
        "app/doc/ViewUser.cpp: includes the widget header app/ui/View.h into the logic library fx_app_doc",
    "BREAK_LOGIC_LINKS_QTWIDGETS": "fx_app_doc (app/doc) is a logic library but builds against QtWidgets",
    "BREAK_LOGIC_INCLUDES_QTWIDGETS":
        "app/doc/WidgetUser.cpp: includes the QtWidgets header <QtWidgets/QWidget> into the logic library fx_app_doc",
    "BREAK_CYCLE": "link cycle: fx_",
}


class CheckLayersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="check-layers-")
        cls.source = os.path.join(cls.temp.name, "tree")
        shutil.copytree(os.path.join(HERE, "layers"), cls.source)
        os.rename(os.path.join(cls.source, "CMakeLists.fixture"), os.path.join(cls.source, "CMakeLists.txt"))
        cases = [None] + sorted(BROKEN)
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            cls.results = dict(zip(cases, pool.map(cls.check, cases)))

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    @classmethod
    def check(cls, option):
        build = os.path.join(cls.temp.name, "build-" + (option or "clean"))
        flags = [f"-D{option}=ON"] if option else []
        subprocess.run(["cmake", "-S", cls.source, "-B", build, "-G", "Ninja"] + flags, check=True,
                       stdout=subprocess.DEVNULL)
        return subprocess.run([CHECK, build], capture_output=True, text=True)

    def test_the_clean_tree_passes(self):
        result = self.results[None]
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_broken_rule_fails_and_is_named(self):
        for option, fault in BROKEN.items():
            with self.subTest(option=option):
                result = self.results[option]
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(fault, result.stdout)


if __name__ == "__main__":
    unittest.main()
