# Shared pieces of the journeys that drive the real panel on a virtual X display. Sourced by a
# journey script (bash), never run alone. It gives:
#   journey_require TOOL...          skip (exit 77) when a tool is missing
#   journey_require_accessibility    skip when the accessibility bus or its Python binding is missing
#   journey_begin                    make $work (removed at exit) and the cleanup trap
#   journey_on_exit PID              a process to end at exit (killed if still running)
#   journey_start_display [WxH] [Xvfb options...]
#                                    a new Xvfb found by -displayfd, a few tries; sets DISPLAY
#   journey_start_accessibility      a session bus of our own with the accessibility bus on it
#   journey_launch LOG DIR CMD...    start CMD in DIR (output to LOG) as $panel_pid, on a new
#                                    display when the current one refused the connection
#   journey_wait_window TITLE [PID]  id of a visible window whose title matches ^TITLE$, of
#                                    $panel_pid or the given program ("" for any)
#   journey_wait_other_window NOT-ID...  id of a visible dialog of $panel_pid other than those
#   journey_wait_gone ID [TENTHS]    bounded wait until that window of $panel_pid is no longer shown
#   journey_position ID / journey_geometry ID   "X,Y" / "WxH" of a window
#   journey_wait_position ID X,Y     bounded wait until the window stands at X,Y
#   journey_accessible APP NAME [center|box|state]   the showing control of that accessible name:
#                                    "X Y", "X Y W H" or "enabled"/"disabled" (tests/support/accessible.py)
#   journey_accessible_center APP NAME   "X Y" of that control
#   journey_wait_state APP NAME STATE [TENTHS]   bounded wait until it is "enabled"/"disabled"
#   journey_click_accessible APP NAME    a real click at that control
#   journey_type_name ID TEXT        type into a file dialog's name field and press Enter
#   journey_press_return ID          Enter on that window (a box's or dialog's default button),
#                                    then a bounded wait until it is gone
#   journey_answer_skin_box          the panel started without its skin folder says so in a box
#                                    first: wait for it and close it with Enter
#   journey_screenshot ID FILE       a picture of a window
#   journey_pixel X Y                screen colour "r,g,b"
#   journey_wait_exit PID [TENTHS]   wait until the process has ended (bounded); 0 when it has
#   journey_stop_panel [signal]      end $panel_pid (TERM by default) and give its status
#   fail LABEL TEXT / journey_finish NAME   count a failure / exit with the verdict
# Every wait is a bounded poll of a condition; none of them relies on a bare sleep.

journey_support_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
failures=0
panel_pid=
xvfb_pid=
journey_pids=()

fail() {
  if [ $# -ge 2 ]; then echo "FAIL ($1): $2"; else echo "FAIL: $1"; fi
  failures=$((failures + 1))
}

journey_finish() {  # <name>
  [ "$failures" -eq 0 ] && echo "$1 passed"
  exit $(( failures > 0 ))
}

journey_require() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/packages.txt lists it)"
      exit 77
    fi
  done
}

journey_require_accessibility() {
  journey_require dbus-daemon
  if [ ! -x /usr/libexec/at-spi-bus-launcher ] ||
     ! /usr/bin/python3 -c "import gi; gi.require_version('Atspi', '2.0')" 2>/dev/null; then
    echo "SKIP: the accessibility bus or its Python binding is not installed"
    exit 77
  fi
}

journey_cleanup() {
  [ -n "$panel_pid" ] && kill -KILL "$panel_pid" 2>/dev/null
  local pid
  for pid in "${journey_pids[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "${work:-}" ] && rm -rf "$work"
}

journey_begin() {
  work=$(mktemp -d)
  trap journey_cleanup EXIT
}

journey_on_exit() { journey_pids+=("$1"); }

# The program as installed, in $work/prog: the panel, the message stub beside it and the default
# skins; also the private runtime folder $work/run and the config folder $work/config.
journey_program_folder() {  # <Skyvane program>
  local panel_dir
  panel_dir=$(dirname "$1")
  prog=$work/prog
  mkdir -p "$prog" "$work/run" "$work/config"
  chmod 700 "$work/run"
  cp "$1" "$prog/Skyvane" && cp "$panel_dir/_VExtract.exe" "$prog/" &&
    cp -r "$panel_dir/Bmp" "$panel_dir/CtrlBmp" "$panel_dir/Cursors" "$prog/" ||
    { echo "FAIL: the program folder $panel_dir lacks the stub or the skins"; exit 1; }
}

# The screen size and Xvfb options of the display in use, kept for a restart on refusal.
journey_screen=1024x768
journey_xvfb_options=()

journey_start_display() {  # [WxH] [Xvfb options...]
  if [ $# -ge 1 ]; then journey_screen=$1; shift; journey_xvfb_options=("$@"); fi
  local attempt
  for attempt in 1 2 3; do
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -f "$work/display"
    Xvfb -displayfd 5 -screen 0 "${journey_screen}x24" -nolisten tcp "${journey_xvfb_options[@]}" \
      5>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    local _
    for _ in $(seq 100); do
      [ -s "$work/display" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$work/display" ]; then
      export DISPLAY=:$(head -n1 "$work/display")
      # The server answers before a client is let in: wait until one is.
      for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && return 0; sleep 0.1; done
    fi
    echo "journey: Xvfb did not start (try $attempt)"
  done
  echo "FAIL: Xvfb did not start"
  exit 1
}

journey_start_accessibility() {
  eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | {
    read -r address; read -r pid; echo "export DBUS_SESSION_BUS_ADDRESS='$address'; journey_on_exit $pid"; })"
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  journey_on_exit $!
}

journey_wait_window() {  # <title> [pid, "" for any program] -> id
  local title=$1 pid=$panel_pid found= _
  [ $# -ge 2 ] && pid=$2
  for _ in $(seq 300); do
    if [ -n "$pid" ]; then  # --all: the program AND the title (xdotool ORs them by default)
      found=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | head -n1)
    else
      found=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1)
    fi
    [ -n "$found" ] && break
    # A program that has already ended shows no window.
    [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.1
  done
  echo "$found"
}

# A dialog: a window with a title and at least 100x60 in size, so that a tooltip the pointer
# raised over a button is not taken for one.
journey_is_dialog() {  # <id>
  local name geometry
  name=$(xdotool getwindowname "$1" 2>/dev/null)
  geometry=$(journey_geometry "$1")
  [ -n "$name" ] && [ "${geometry%x*}" -ge 100 ] 2>/dev/null && [ "${geometry#*x}" -ge 60 ] 2>/dev/null
}

journey_wait_other_window() {  # <ids not wanted...> -> id
  local w _
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --pid "$panel_pid" 2>/dev/null); do
      [[ " $* " == *" $w "* ]] && continue
      journey_is_dialog "$w" && { echo "$w"; return; }
    done
    sleep 0.1
  done
}

# journey_launch <log> <dir> <command...>: starts the program as $panel_pid; when it ends
# because the display refused its connection (seen while other test displays start and stop on
# the machine) it is started once more on a new display. <title> must be waited for afterwards.
journey_launch() {
  local log=$1 dir=$2
  shift 2
  local attempt _
  for attempt in 1 2; do
    (cd "$dir" && exec "$@") > "$log" 2>&1 &
    panel_pid=$!
    # Wait until it has either connected (a window of its own exists) or ended.
    for _ in $(seq 300); do
      xdotool search --pid "$panel_pid" >/dev/null 2>&1 && return 0
      kill -0 "$panel_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$panel_pid" 2>/dev/null && return 0
    grep -q "could not connect to display" "$log" || return 0
    wait "$panel_pid" 2>/dev/null
    panel_pid=
    echo "journey: display $DISPLAY refused the program; again on a new display"
    journey_start_display
  done
}

journey_wait_gone() {  # <id> [tenths]: bounded wait until the window is no longer shown
  local _
  for _ in $(seq "${2:-100}"); do
    xdotool search --onlyvisible --pid "$panel_pid" 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}

journey_position() {
  xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \(-*[0-9]*,-*[0-9]*\).*/\1/p'
}

journey_geometry() {
  xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'
}

journey_wait_position() {  # <id> <X,Y>
  local _
  for _ in $(seq 50); do
    [ "$(journey_position "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

journey_accessible() {  # <app> <name> [center|box|state] -> what accessible.py prints, "" if none
  local answer= _
  for _ in $(seq 50); do
    answer=$(/usr/bin/python3 "$journey_support_dir/accessible.py" "$@" 2>/dev/null) && break
    answer=
    sleep 0.2
  done
  echo "$answer"
}

journey_accessible_center() { journey_accessible "$1" "$2" center; }

journey_wait_state() {  # <app> <name> <enabled|disabled> [tenths of a second]
  local _
  for _ in $(seq "${4:-100}"); do
    [ "$(/usr/bin/python3 "$journey_support_dir/accessible.py" "$1" "$2" state 2>/dev/null)" = "$3" ] && return 0
    sleep 0.1
  done
  return 1
}

journey_click_accessible() {  # <app> <name>
  local where
  where=$(journey_accessible_center "$1" "$2")
  if [ -z "$where" ]; then
    fail "no control named $2"
    return 1
  fi
  echo "clicking $2 at $where"
  # shellcheck disable=SC2086
  xdotool mousemove $where click 1
}

# Types a name into a dialog's file name field (it has the focus) and accepts it.
journey_type_name() {  # <dialog id> <text>
  xdotool windowactivate --sync "$1" 2>/dev/null
  xdotool key --window "$1" ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
}

journey_press_return() {  # <id>
  # A key that comes before the window has taken the focus is lost: a few bounded tries, each a
  # real key press (XTEST) into the focused window.
  local _
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$1" 2>/dev/null
    xdotool key Return
    journey_wait_gone "$1" 30 && return 0
  done
  return 1
}

journey_answer_skin_box() {
  local box
  box=$(journey_wait_window "Corvana Video Panel")
  if [ -z "$box" ]; then
    fail "no box about the missing skins"
    return 1
  fi
  journey_press_return "$box"
}

journey_screenshot() {  # <id> <file>
  import -window "$1" "$2"
}

journey_pixel() {  # <x> <y> -> "r,g,b"
  import -window root -depth 8 -crop 1x1+"$1"+"$2" txt:- 2>/dev/null |
    sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

journey_wait_exit() {  # <pid> [tenths of a second]
  local _
  for _ in $(seq "${2:-100}"); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  ! kill -0 "$1" 2>/dev/null
}

journey_stop_panel() {  # [signal] -> exit status of the panel
  kill -"${1:-TERM}" "$panel_pid" 2>/dev/null
  wait "$panel_pid"
  local status=$?
  panel_pid=
  return "$status"
}
