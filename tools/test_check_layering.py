#!/usr/bin/env python3
"""Tests of the layering check: a copy of the tree's sources passes; the same copy with one planted
include that breaks a rule fails, naming the file, the line, the include and the rule.

    python3 tools/test_check_layering.py [ROOT]
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE / "check_layering.py"
ROOT = HERE.parent

# (file that gets the include, the include line, words of the rule it breaks)
PLANTED = [
    ("cards/Card.h", '#include "account/VORN_User.h"', "cards/ includes only"),
    ("cards/Card.cpp", '#include "platform/runtime/Player.h"', "cards/ includes only"),
    ("cards/CardDeck.cpp", "#include <engine/BattleGameUI.h>", "cards/ includes only"),
    ("cards/CardPattern.cpp", '#include "../lobby/LobbyUI.h"', "cards/ includes only"),
    ("platform/core/Value.h", '#include "cards/Card.h"', "platform/ includes only platform/"),
    ("platform/runtime/Player.cpp", '#include "foundation/core/ScriptLocalization.h"',
     "platform/ includes only platform/"),
    ("platform/realtime/Client.cpp", '#include "platform/cloud/ClientCore.h"', "internal to platform/cloud"),
    ("foundation/kit/SoundMaster.cpp", '#include "foundation/ui/VORN_Popup.h"',
     "foundation/kit/ includes only"),
    ("foundation/kit/SoundMaster.h", '#include "slotkit/SlotPlayer.h"', "foundation/kit/ includes only"),
    ("slotkit/SlotPlayer.cpp", '#include "lobby/LobbyUI.h"', "slotkit/ includes only"),
    ("slotkit/SlotPlayer.h", '#include "cards/Card.h"', "slotkit/ includes only"),
    ("account/VORN_User.cpp", '#include "platform/cloud/SqliteDb.h"', "internal to platform/cloud"),
    ("lobby/LobbyUI.cpp", '#include "platform/tween/TweenNode.h"', "internal to platform/tween"),
    ("scene/SceneKit.cpp", '#include "platform/realtime/StreamMessage.h"', "internal to platform/realtime"),
    ("foundation/core/Loom.cpp", '#include "scene/MainScene.h"', "the app library includes nothing of"),
    ("scene/SceneKit.cpp", '#include "app/TerminalPlayer.h"', "scene/ builds on the app library"),
]

# Includes every layer may make.
ALLOWED = [
    ("foundation/kit/SoundMaster.cpp", '#include "platform/runtime/Player.h"'),
    ("slotkit/SlotPlayer.cpp", '#include "foundation/kit/SoundMaster.h"'),
    ("cards/Card.cpp", '#include "platform/l10n/Localization.h"'),
    ("platform/tween/Tween.cpp", '#include "platform/tween/TweenNode.h"'),
    ("account/VORN_User.cpp", '#include "platform/cloud/Client.h"'),
    ("scene/SceneKit.cpp", '#include "lobby/LobbyUI.h"'),
]


def run_check(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


class LayeringCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="vorn-layering-")
        cls.copy = pathlib.Path(cls.tmp.name)
        for top in ("platform", "cards", "foundation", "account", "rooms", "engine", "games", "lobby",
                    "slotkit", "scene", "app"):
            src = ROOT / top
            if not src.is_dir():
                continue
            for f in src.rglob("*"):
                if f.is_file() and f.suffix in {".h", ".hpp", ".cpp", ".cc", ".inl"}:
                    dst = cls.copy / f.relative_to(ROOT)
                    dst.parent.mkdir(parents=True, exist_ok=True)
                    shutil.copyfile(f, dst)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def plant(self, rel, line):
        path = self.copy / rel
        self.assertTrue(path.is_file(), rel)
        before = path.read_text(encoding="utf-8")
        self.addCleanup(path.write_text, before, encoding="utf-8")
        path.write_text(before + line + "\n", encoding="utf-8")
        return len(before.splitlines()) + 1

    def test_the_tree_passes(self):
        for root in (ROOT, self.copy):
            r = run_check(root)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual(r.stdout, "")

    def test_a_planted_include_fails(self):
        for rel, line, rule in PLANTED:
            with self.subTest(rel=rel, line=line):
                n = self.plant(rel, line)
                r = run_check(self.copy)
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                printed = r.stdout.splitlines()
                self.assertEqual(len(printed), 1, r.stdout)
                target = line.split(None, 1)[1].strip('"<>')
                if target.startswith("../"):
                    target = target[3:]
                self.assertTrue(printed[0].startswith(f"{rel}:{n}: includes {target} ("), printed[0])
                self.assertIn(rule, printed[0])
                self.doCleanups()

    def test_allowed_includes_pass(self):
        for rel, line in ALLOWED:
            with self.subTest(rel=rel, line=line):
                self.plant(rel, line)
                r = run_check(self.copy)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.doCleanups()


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ROOT = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main()
