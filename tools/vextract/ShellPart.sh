#!/bin/sh
# A video message made with Corvana Video Panel. To watch it, run:   sh THIS-FILE
# This first part copies the player that follows it to a folder where programs may run
# and starts it there; the player removes its copy at once. The player needs only the
# C library (64-bit PC, Linux); sound goes through ALSA when it is there.
skip=@SKIP@
size=@SIZE@
machine=$(uname -m 2>/dev/null)
case $machine in
  x86_64 | amd64) ;;
  *)
    echo "This video message plays on 64-bit PCs (x86-64) with Linux only; this machine is ${machine:-unknown}." >&2
    exit 3 ;;
esac
message=$0
case $message in /*) ;; *) message=$(pwd)/$message ;; esac
for folder in "${XDG_RUNTIME_DIR:-}" /dev/shm "${HOME:+$HOME/.cache}" "${message%/*}"; do
  [ -n "$folder" ] && [ -d "$folder" ] && [ -w "$folder" ] || continue
  copy=$(umask 077 && mktemp "$folder/.video-message.XXXXXXXXXX" 2>/dev/null) || continue
  if tail -c +"$skip" "$message" 2>/dev/null | head -c "$size" >"$copy" &&
    chmod 700 "$copy" && "$copy" --can-run 2>/dev/null; then
    "$copy" --from-copy "$message"
    status=$?
    rm -f "$copy"
    exit $status
  fi
  rm -f "$copy"
done
echo "Cannot play the video message: no folder here lets programs run." >&2
exit 1
