#!/usr/bin/env bash
# The floating-panel window test (test_panel_window) on a real X display (Xvfb, xcb): the main
# window becomes the results panel and gets its saved frame back exactly.
#
# Usage: panel_window.sh <path of Tavik_Workspace>   (the test sits in the build's tests folder)
set -u

app=${1:?usage: panel_window.sh <Tavik_Workspace>}
test_exe="$(cd "$(dirname "$app")/.." && pwd)/tests/test_panel_window"

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed (scripts/setup installs it); the window was not checked"
    exit 0
fi
if [ ! -x "$test_exe" ]; then
    echo "FAIL: $test_exe is missing (build the target test_panel_window)"
    exit 1
fi

tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
       XDG_RUNTIME_DIR="$tmp/runtime"
unset DBUS_SESSION_BUS_ADDRESS

Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
done
if [ ! -s "$tmp/display" ]; then
    echo "SKIP: Xvfb could not start a display"
    cat "$tmp/xvfb.log"
    exit 0
fi
export DISPLAY=":$(head -n1 "$tmp/display")"

QT_QPA_PLATFORM=xcb timeout 60 "$test_exe"
