"""Cases for scripts/check-layers: small source trees with one include each, and whether the
check must let it pass or name it as pointing up."""

import pathlib
import runpy
import sys
import tempfile
import types
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers"


# The script's functions and tables, read without running its command line.
check = types.SimpleNamespace(**runpy.run_path(str(SCRIPT), run_name="check_layers"))

# (name, including file, include text, included file, points up?)
CASES = [
    ("suite uses the platform", "suite/waveio/WaveOut.h", "platform/Clock.h",
     "base/platform/Clock.h", False),
    ("suite uses the message format", "suite/ovavicvt/AviConverter.cpp",
     "messagefile/MessageAssembler.h", "base/messagefile/MessageAssembler.h", False),
    ("suite uses a component", "suite/vextract/MessagePlayback.cpp", "player/vmPlayer.h",
     "src/player/vmPlayer.h", True),
    ("ground uses the suite", "base/messagefile/MessageFormat.cpp", "waveio/WaveFormat.h",
     "suite/waveio/WaveFormat.h", True),
    ("ground uses the panel's folder", "base/platform/Files.cpp", "message/MessageState.h",
     "src/message/MessageState.h", True),
    ("component uses its outside header", "src/audio/mixer/TMixer.h", "outside/Mixer.h",
     "src/outside/Mixer.h", False),
    ("outside header uses a component", "src/outside/Mixer.h", "audio/mixer/TMixer.h",
     "src/audio/mixer/TMixer.h", True),
    ("control uses a component", "src/controls/TSlider.h", "player/vmPlayer.h",
     "src/player/vmPlayer.h", True),
    ("component uses a control", "src/message/AviCvtDlg.cpp", "controls/TGProgress.h",
     "src/controls/TGProgress.h", False),
    ("component uses the panel", "src/player/vmPlayer.cpp", "app/vmailmain.h",
     "src/app/vmailmain.h", True),
    ("component uses a panel state", "src/capture/DeviceChoice.cpp", "capture/RecordingState.h",
     "src/capture/RecordingState.h", True),
    ("panel part uses a component", "src/capture/PanelRecording.cpp",
     "capture/capvideo/TCapVideo.h", "src/capture/capvideo/TCapVideo.h", False),
    ("panel uses a tool", "src/app/vmailmain.cpp", "vmsg/VmsgCommands.h",
     "tools/vmsg/VmsgCommands.h", True),
    ("tool uses a component", "tools/vmsg/PlayerCommands.cpp", "player/MessagePlayback.h",
     "src/player/MessagePlayback.h", False),
    ("outside header uses its library", "src/outside/MixerLibrary.h", "olvmixer/OlvMixer.h",
     "suite/olvmixer/OlvMixer.h", False),
    ("component uses a library past its outside header", "src/audio/mixer/TMixer.h",
     "olvmixer/OlvMixer.h", "suite/olvmixer/OlvMixer.h", True),
    ("control uses a library past the outside layer", "src/controls/TSlider.cpp",
     "waveio/WaveOut.h", "suite/waveio/WaveOut.h", True),
    ("panel part uses a library past its outside header", "src/message/PanelOpenSave.cpp",
     "tarvik/Tarvik.h", "suite/tarvik/Tarvik.h", True),
    ("panel uses a library past its outside header", "src/app/vmailmain.cpp", "waveio/WaveIn.h",
     "suite/waveio/WaveIn.h", True),
    ("panel state uses a library past its outside header", "src/capture/RecordingState.h",
     "ovvideo/OvVideo.h", "suite/ovvideo/OvVideo.h", True),
    ("panel part uses an outside header", "src/capture/PanelPlayback.cpp",
     "outside/MediaInfoLibrary.h", "src/outside/MediaInfoLibrary.h", False),
    ("tool uses a library", "tools/vmsg/AviCommands.cpp", "ovavicvt/AviConverter.h",
     "suite/ovavicvt/AviConverter.h", False),
    ("sibling found beside the includer first", "suite/wp/main.cpp", "WavePlayer.h",
     "suite/wp/WavePlayer.h", False),
    ("sibling in a higher layer", "suite/vextract/main.cpp", "../../src/player/vmPlayer.h",
     "src/player/vmPlayer.h", True),
]


class CheckLayersTest(unittest.TestCase):
    def make_tree(self, base, including, text, included):
        for root in check.INCLUDE_ROOTS:
            (base / root).mkdir(parents=True, exist_ok=True)
        (base / included).parent.mkdir(parents=True, exist_ok=True)
        (base / included).write_text("#pragma once\n")
        (base / including).parent.mkdir(parents=True, exist_ok=True)
        (base / including).write_text(f'// a file\n#include <QString>\n#include "{text}"\n')

    def test_cases(self):
        for name, including, text, included, up in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                base = pathlib.Path(temp)
                self.make_tree(base, including, text, included)
                found = check.violations(base)
                if up:
                    self.assertEqual(len(found), 1, found)
                    self.assertTrue(found[0].startswith(f"{including}:3: "), found[0])
                    self.assertIn(included, found[0])
                else:
                    self.assertEqual(found, [])

    def test_plain_core(self):
        # (name, include line, included file or None, flagged?)
        plain = [
            ("core uses the core", '"messagecore/Format.h"', "base/messagecore/Format.h", False),
            ("core uses the byte helpers", '"platform/LittleEndian.h"',
             "base/platform/LittleEndian.h", False),
            ("core uses the standard library", "<vector>", None, False),
            ("core uses a Qt-side platform header", '"platform/Status.h"',
             "base/platform/Status.h", True),
            ("core uses the Qt-side message file", '"messagefile/MessageFormat.h"',
             "base/messagefile/MessageFormat.h", True),
            ("core uses Qt", "<QString>", None, True),
            ("core uses a Qt module header", "<QtCore/QByteArray>", None, True),
        ]
        for name, text, included, flagged in plain:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                base = pathlib.Path(temp)
                for root in check.INCLUDE_ROOTS:
                    (base / root).mkdir(parents=True, exist_ok=True)
                if included:
                    (base / included).parent.mkdir(parents=True, exist_ok=True)
                    (base / included).write_text("#pragma once\n")
                including = base / "base/messagecore/Reader.cpp"
                including.parent.mkdir(parents=True, exist_ok=True)
                including.write_text(f"// a file\n#include {text}\n")
                found = check.violations(base)
                if flagged:
                    self.assertEqual(len(found), 1, found)
                    self.assertTrue(found[0].startswith("base/messagecore/Reader.cpp:2: "), found)
                else:
                    self.assertEqual(found, [])

    def test_exit_codes(self):
        with tempfile.TemporaryDirectory() as temp:
            base = pathlib.Path(temp)
            self.assertEqual(check.main(["check-layers", str(base)]), 2)
            self.make_tree(base, "suite/a/A.cpp", "b/B.h", "src/b/B.h")
            self.assertEqual(check.main(["check-layers", str(base)]), 1)
            (base / "suite/a/A.cpp").write_text('#include "platform/P.h"\n')
            self.assertEqual(check.main(["check-layers", str(base)]), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
