#!/bin/bash
# Send Mail as a user does it: the real panel on a virtual X display with the built-in camera
# and sound card, beside the real suite mail program and mail go-between, and a stand-in
# Thunderbird first on PATH (the desktop's mailto handler) that records its arguments. A short
# recording, then Send Mail twice, the route chosen in the route dialog: the suite's mail
# program, then the desktop's client through the go-between. Each time the client must get the
# exact message the panel wrote; the go-between's finished reply removes the panel's own
# attachment. Controls are found by their accessible names and clicked through the X server.
# Usage: send_mail_journey.sh <Skyvane> <OvMail.exe> <ovMAPI.exe> <screenshot prefix>
set -u
program=$1
ovmail=$2
ovmapi=$3
shots=$4
here=$(cd "$(dirname "$0")" && pwd)
finder="$here/../support/accessible.py"
panel_dir=$(dirname "$program")
for tool in Xvfb xdotool import dbus-daemon xdg-mime; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/packages.txt lists it)"
    exit 77
  fi
done
launcher=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$launcher" ] || ! /usr/bin/python3 -c "import gi; gi.require_version('Atspi', '2.0')" 2>/dev/null; then
  echo "SKIP: the accessibility bus or its Python binding is not installed"
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=
panel_pid=
bus_pid=
launcher_pid=
cleanup() {
  [ -n "$panel_pid" ] && kill -KILL "$panel_pid" 2>/dev/null
  # The companions the panel started from this journey's own folder, by their process ids.
  for pid in $(pgrep -f "^$work/prog/(OvMail|ovMAPI)\.exe" 2>/dev/null); do kill "$pid" 2>/dev/null; done
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

# A session bus of our own with the accessibility bus on it.
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | {
  read -r address; read -r pid; echo "export DBUS_SESSION_BUS_ADDRESS='$address'; bus_pid=$pid"; })"
"$launcher" --launch-immediately >/dev/null 2>&1 &
launcher_pid=$!

# The desktop: Thunderbird is the mailto handler, and ours records each run's arguments
# (each ended by a zero byte) in log/.
mkdir -p "$work/prog" "$work/run" "$work/config" "$work/data/applications" "$work/bin" "$work/log"
chmod 700 "$work/run"
cat > "$work/bin/thunderbird" <<EOF
#!/bin/sh
out='$work/log/thunderbird.'\$\$
printf '%s\0' "\$@" > "\$out.part" && mv "\$out.part" "\$out"
EOF
chmod +x "$work/bin/thunderbird"
printf '[Desktop Entry]\nType=Application\nName=Thunderbird\nExec=thunderbird %%u\n' \
  > "$work/data/applications/thunderbird.desktop"
printf '[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop;\n' > "$work/config/mimeapps.list"

cp "$program" "$work/prog/Skyvane"
cp "$panel_dir/_VExtract.exe" "$ovmail" "$ovmapi" "$work/prog/"
printf '[VideoSetup]\nMailClient=0\nShowSetup=1\n' > "$work/prog/Skyvane.INI"

(cd "$work/prog" && exec env CORVANA_DEVICES=builtin:1:176x144 QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    PATH="$work/bin:$PATH" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_DATA_DIRS="$work/system" "$work/prog/Skyvane" /n) > "$work/panel.log" 2>&1 &
panel_pid=$!
# Started without its skins, the panel says so first: Enter closes the box.
box=
for _ in $(seq 300); do
  box=$(xdotool search --all --onlyvisible --pid "$panel_pid" --name '^Corvana Video Panel$' 2>/dev/null | head -n1)
  [ -n "$box" ] && break
  kill -0 "$panel_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$box" ]; then
  # A key that comes before the box has the focus is lost: a few bounded tries.
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
    for _ in $(seq 30); do
      xdotool search --onlyvisible --pid "$panel_pid" 2>/dev/null | grep -qx "$box" || break 2
      sleep 0.1
    done
  done
else
  fail "no box about the missing skins"
fi

window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Corvana$' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  kill -0 "$panel_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no panel window"; cat "$work/panel.log"; exit 1; }

# click <accessible name>: a real click at the centre of the showing control of that name.
click() {
  local where=
  for _ in $(seq 100); do
    where=$(/usr/bin/python3 "$finder" "Corvana Video Panel" "$1" 2>/dev/null) && break
    sleep 0.2
  done
  if [ -z "$where" ]; then
    fail "no control named $1"
    return 1
  fi
  echo "clicking $1 at $where"
  # shellcheck disable=SC2086
  xdotool mousemove $where click 1
}

# The file a Thunderbird run was asked to attach: the file URL in -compose's attachment field.
attached_file() {
  /usr/bin/python3 - "$1" <<'EOF'
import sys, urllib.parse
args = open(sys.argv[1], "rb").read().split(b"\0")
for i, a in enumerate(args[:-1]):
    if a == b"-compose":
        fields = args[i + 1].decode()
        start = fields.index("attachment='") + len("attachment='")
        url = fields[start:fields.index("'", start)]
        print(urllib.parse.unquote(urllib.parse.urlparse(url).path))
EOF
}

# wait_for <what> <seconds> <test...>: polls the test, bounded.
wait_for() {
  local what=$1 seconds=$2
  shift 2
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  fail "$what"
  return 1
}
client_runs() { ls "$work/log" | grep -c -v '\.part$'; }
runs_are() { [ "$(client_runs)" -eq "$1" ]; }
attachments() { ls "$work/prog/Data/Video" 2>/dev/null | grep -c '^_m_[0-9A-F]\{1,4\}\.exe$'; }
attachments_are() { [ "$(attachments)" -eq "$1" ]; }

# A three-second recording: the panel then holds the message in memory.
click Record
sleep 3
click Stop
wait_for "the recording was not read in" 30 \
  bash -c "[ -s '$work/prog/ovAviFile.dat' ] && [ ! -e '$work/prog/Data/Video/AfterVideoStop.exe' ]"

# 1. The suite's mail program (the route dialog's first choice).
click "Open Send Mail"
click "Use Olvenna's Send Mail"
import -window root "$shots-dialog.png"
click OK
wait_for "the client was not started through the mail program" 60 runs_are 1
first=$(ls "$work/prog/Data/Video" | grep '^_m_' | head -n1)
run=$(ls "$work/log" | grep -v '\.part$' | head -n1)
got=$(attached_file "$work/log/$run")
echo "mail program: panel wrote $first, client got $got"
[ -n "$first" ] || fail "the panel wrote no attachment"
[ -f "$got" ] || fail "the client's attachment $got is no file"
cmp -s "$got" "$work/prog/Data/Video/$first" || fail "the client's file differs from the panel's attachment"
case "$got" in "$work/prog/Data/Mail/"*) ;; *) fail "the client did not get the mail program's own copy";; esac
mv "$work/log/$run" "$work/log/done-1"
# The mail program's window stays; it goes to a corner where it covers none of the panel.
ovmail_window=
for _ in $(seq 100); do
  ovmail_window=$(xdotool search --onlyvisible --name '^OvMail$' 2>/dev/null | head -n1)
  [ -n "$ovmail_window" ] && break
  sleep 0.1
done
[ -n "$ovmail_window" ] || fail "the mail program shows no window"
if [ -n "$ovmail_window" ]; then
  import -window root "$shots-ovmail.png"
  xdotool windowmove "$ovmail_window" 1000 740
  moved() { xdotool getwindowgeometry "$ovmail_window" | grep -q 'Position: 1000,740'; }
  wait_for "the mail program's window did not move" 10 moved
fi

# 2. The desktop's client through the go-between.
click "Open Send Mail"
click "Use the current mail client"
click OK
wait_for "the client was not started through the go-between" 60 runs_are 2
run=$(ls "$work/log" | grep -v '\.part$' | grep -v '^done' | head -n1)
got=$(attached_file "$work/log/$run")
echo "go-between: client got $got"
[ -f "$got" ] || fail "the client's attachment $got is no file"
# The same message both times, so the first attachment is the reference.
cmp -s "$got" "$work/prog/Data/Video/$first" || fail "the client's file differs from the message"
# The go-between's reply 260 removes the panel's attachment (the client keeps its own copy).
wait_for "the panel's second attachment was not removed after the reply" 30 attachments_are 1
[ -f "$got" ] || fail "the client's copy went with the panel's attachment"
sleep 1
import -window root "$shots-gobetween.png"

kill -TERM "$panel_pid"
wait "$panel_pid"
status=$?
panel_pid=
[ "$status" -eq 0 ] || { fail "exit status $status"; cat "$work/panel.log"; }
grep -q '^MailClient=1' "$work/prog/Skyvane.INI" || fail "the chosen route was not kept in the settings"

[ "$failures" -eq 0 ] && echo "send mail journey passed"
exit $(( failures > 0 ))
