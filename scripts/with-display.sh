#!/usr/bin/env bash
# Runs a command inside a virtual X display (Xvfb) with a window manager
# (openbox: maximising, focus and moving need one) and a D-Bus session, then
# tears them down. The command's exit code is passed on. When Xvfb, openbox
# or dbus-run-session is missing it exits 77 (CTest's skip), or 1 when CI is
# set, so CI never passes without the real window.
#   scripts/with-display.sh COMMAND [ARGS…]
set -uo pipefail

missing=()
for tool in Xvfb openbox dbus-run-session; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "with-display: ${missing[*]} not installed (scripts/setup.sh installs them)" >&2
  [[ -n ${CI:-} ]] && exit 1
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-display-XXXXXX")
xvfb_pid=""
openbox_pid=""
cleanup() {
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the given fd.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.05
done
if [[ ! -s $work/display ]]; then
  echo "with-display: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY

openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
# The window manager is ready once it has claimed the screen.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done

export NO_AT_BRIDGE=1
dbus-run-session -- "$@"
