#!/bin/bash
# The program installed by `cmake --install` into a temporary prefix:
#  - its layout: the program folder with its marker, the commands, the desktop's files;
#  - the desktop entry (desktop-file-validate), the catalogue entry (appstreamcli), the manual
#    pages (groff, and every vmsg command described), the icons at their sizes;
#  - the file type: the file-type database, asked through GIO, calls a message (made by the
#    installed vmsg) ours, by name or without one, and a Windows program or a shell script not;
#  - the skyvane command passes "/V FILE" on and drops the lone "/V" of a menu start;
#  - the installed panel, started twice as a user with no XDG variables set: its settings go to
#    ~/.config/corvana and survive the restart, its folders are made for the user only, and
#    nothing is written in the prefix.
# Usage: installed_program.sh <build folder> <test message data folder>
set -u
build=$1
data=$2
for tool in desktop-file-validate appstreamcli update-mime-database groff identify; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup)"; exit 77; }
done
/usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null ||
  { echo "skipped: GIO for Python is not installed (scripts/setup)"; exit 77; }

work=$(mktemp -d)
panel_pid=""
cleanup() {
  [ -n "$panel_pid" ] && kill -KILL "$panel_pid" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAILED: cmake --install"; exit 1; }
id=example.corvana.Skyvane
program=$prefix/lib/corvana

# ---- Layout ----
for file in lib/corvana/Skyvane lib/corvana/vmsg lib/corvana/OvMail.exe lib/corvana/ovMAPI.exe \
    lib/corvana/_wp.exe lib/corvana/_VExtract.exe lib/corvana/_VExtract-LICENSE.txt \
    lib/corvana/_VExtract-LGPL-2.1.txt lib/corvana/Skyvane.hlp lib/corvana/camera.wav \
    lib/corvana/corvana-installed lib/corvana/Bmp/SmallMask.bmp lib/corvana/CtrlBmp/ctrler.bmp \
    lib/corvana/Cursors/MYHAND.png bin/skyvane bin/vmsg share/applications/$id.desktop \
    share/mime/packages/$id.xml share/metainfo/$id.metainfo.xml share/man/man1/vmsg.1.gz \
    share/man/man1/skyvane.1.gz share/doc/corvana/copyright share/doc/corvana/changelog.gz \
    share/icons/hicolor/scalable/apps/$id.svg; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
for file in lib/corvana/Skyvane lib/corvana/vmsg lib/corvana/_VExtract.exe bin/skyvane; do
  [ -x "$prefix/$file" ] || fail "$file is not executable"
done
[ "$(readlink "$prefix/bin/vmsg")" = ../lib/corvana/vmsg ] || fail "bin/vmsg is not a link into the program folder"
[ -e "$program/Data" ] && fail "a data folder is installed in the program folder"
[ -e "$program/Skyvane.INI" ] && fail "a settings file is installed in the program folder"
cmp -s "$build/panel/_VExtract.exe" "$program/_VExtract.exe" || fail "the player stub was changed by the installation"

# ---- The desktop's files, by the desktop's validators ----
desktop-file-validate "$prefix/share/applications/$id.desktop" >"$work/desktop.log" 2>&1 ||
  fail "desktop-file-validate: $(cat "$work/desktop.log")"
grep -qx 'Exec=skyvane /V %f' "$prefix/share/applications/$id.desktop" || fail "the menu entry does not hand its file over with /V"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/appstream.log")"
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
  got=$(identify -format '%wx%h' "$icon" 2>/dev/null)
  [ "$got" = "${size}x$size" ] || fail "icon $size: ${got:-missing}"
done
/usr/bin/python3 - "$prefix/share/icons/hicolor/scalable/apps/$id.svg" <<'PY' || fail "the scalable icon is not an SVG drawing"
import sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
sys.exit(0 if root.tag.endswith("svg") and len(list(root.iter())) > 3 else 1)
PY

# ---- Manual pages: clean for groff, and vmsg's page describes every command it has ----
for page in vmsg skyvane; do
  warnings=$(gzip -dc "$prefix/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
done
"$prefix/bin/vmsg" help >"$work/usage" 2>&1 || fail "vmsg help through bin/vmsg: $(cat "$work/usage")"
commands=$(sed -n 's/^ *\(usage: \)\{0,1\}vmsg \([a-z]*\) .*/\2/p' "$work/usage")
[ -n "$commands" ] || fail "vmsg help names no command"
for command in $commands; do
  gzip -dc "$prefix/share/man/man1/vmsg.1.gz" | grep -Eq "^\.(B|BI|BR) \"?$command( |\"|$)" ||
    fail "vmsg.1 does not describe the command $command"
done

# ---- The file type ----
"$prefix/bin/vmsg" make --stub "$program/_VExtract.exe" --video "$data/video.dat" \
  --sound "$data/sound.wav" --size 176x144 -o "$work/message.exe" >/dev/null 2>&1 ||
  fail "vmsg make with the installed player stub"
cp "$work/message.exe" "$work/message"
printf 'MZ\220\000\003\000\000\000' >"$work/program.exe"
printf '#!/bin/sh\necho a script\n' >"$work/script"
update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "update-mime-database"
XDG_DATA_HOME=$work/nothing XDG_DATA_DIRS=$prefix/share:/usr/share /usr/bin/python3 - "$work" <<'PY' || fail "file types"
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
work = sys.argv[1]
bad = 0
for name, ours in (("message.exe", True), ("message", True), ("program.exe", False), ("script", False)):
    kind = Gio.File.new_for_path(f"{work}/{name}").query_info("standard::content-type", 0, None).get_content_type()
    if (kind == "application/x-corvana-message") != ours:
        print(f"{name}: {kind}", file=sys.stderr)
        bad = 1
sys.exit(bad)
PY

# ---- The skyvane command's arguments ----
mkdir -p "$work/fake/bin" "$work/fake/lib/corvana"
cp "$prefix/bin/skyvane" "$work/fake/bin/"
printf '#!/bin/sh\nfor a; do printf "[%%s]" "$a"; done\n' >"$work/fake/lib/corvana/Skyvane"
chmod 755 "$work/fake/lib/corvana/Skyvane"
ln -s fake/bin/skyvane "$work/skyvane-link"  # started through a link, as from a menu
check_arguments() {  # <expected> <arguments...>
  local expected=$1; shift
  local got
  got=$("$work/skyvane-link" "$@")
  [ "$got" = "$expected" ] || fail "skyvane $*: the panel got '$got', expected '$expected'"
}
check_arguments ''
check_arguments '' /V
check_arguments '[/n]' /n /V
check_arguments '[/V][a file]' /V 'a file'
check_arguments '[/n][/V][x]' /n /V x

# ---- The installed panel, as a user ----
home=$work/home
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
touch "$work/before"
sleep 1  # file times in whole seconds on some file systems
run_panel() {  # <label>: starts bin/skyvane, waits until its window is registered, ends it
  local label=$1
  rm -f "$work/run/corvana/"*.info
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
    CORVANA_DEVICES=builtin LSAN_OPTIONS="${LSAN_OPTIONS:-}" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    "$prefix/bin/skyvane" /n >"$work/$label.log" 2>&1 &
  panel_pid=$!
  local n
  for n in $(seq 600); do
    grep -qs TSKYVANE "$work/run/corvana/"*.info && break
    kill -0 "$panel_pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 1  # the first show
  kill -TERM "$panel_pid" 2>/dev/null
  local code=0
  wait "$panel_pid" || code=$?
  panel_pid=""
  [ "$code" -eq 0 ] || fail "$label: the panel ended with $code: $(cat "$work/$label.log")"
}
run_panel first
settings=$home/.config/corvana/Skyvane.INI
[ -f "$settings" ] || fail "first start: no settings in ~/.config/corvana"
grep -qx "Path=$program" "$settings" 2>/dev/null || fail "first start: settings do not name the program folder"
for folder in .local/share/corvana/Data/Video .local/share/corvana/Data/Audio \
    .local/share/corvana/Data/Snapshot .local/share/corvana/Data/Mail .local/state/corvana \
    .config/corvana; do
  mode=$(stat -c %a "$home/$folder" 2>/dev/null)
  [ "$mode" = 700 ] || fail "~/$folder: mode ${mode:-missing}, expected 700"
done
sed -i 's/^CompressQuality=.*/CompressQuality=41/' "$settings"
run_panel second
grep -qx 'CompressQuality=41' "$settings" || fail "the settings did not survive a restart: $(cat "$settings")"
written=$(find "$prefix" -newer "$work/before" ! -path "$prefix/share/mime/*" -print)
[ -z "$written" ] || fail "written in the prefix: $written"

[ "$failed" -eq 0 ] || exit 1
echo "installed_program: passed"
