#!/usr/bin/env bash
# End-to-end check of the application executable on a real X display (Xvfb):
#  - the window opens at its computed size, centred on the screen's available area;
#  - with a system tray (trayer), the close button hides the window and the process keeps running;
#    without one, the close button minimises it;
#  - launching the program again brings the window back and that launch ends with exit code 0;
#  - "Salir de Tavik" ends the process with exit code 0.
# The running instance is driven through its test-only messages ("close", "quit", "report"), which
# it accepts only because it was started with TAVIK_TEST_CONTROL=1.
#
# Usage: host_window.sh <path of Tavik_Workspace>
set -u

app=${1:?usage: host_window.sh <Tavik_Workspace>}

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed (scripts/setup installs it); the window was not checked"
    exit 0
fi
for tool in trayer xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is missing (scripts/setup installs it)"
        exit 1
    fi
done

tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

# A private home: nothing here touches the real one.
mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
       XDG_RUNTIME_DIR="$tmp/runtime"
export QT_QPA_PLATFORM=xcb
# No session bus: the tray goes through X11, and nothing reaches a real desktop session.
unset DBUS_SESSION_BUS_ADDRESS TAVIK_TEST_COMMAND
# The app must not reach out to the real service.
export TAVIK_SERVICE_URL=http://127.0.0.1:9

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Starts Xvfb on a free display with one screen of the given size; sets DISPLAY.
start_display() {
    local size=$1 fdfile="$tmp/display-$1"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fdfile" 2>"$tmp/xvfb-$size.log" &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    if [ ! -s "$fdfile" ]; then
        echo "SKIP: Xvfb could not start a display"
        cat "$tmp/xvfb-$size.log"
        exit 0
    fi
    export DISPLAY=":$(head -n1 "$fdfile")"
}

# Sends a test message to the running instance and prints its answer.
send() {
    TAVIK_TEST_COMMAND=$1 timeout 10 "$app" 2>>"$tmp/client.log"
}

# Waits until the report holds every given word; prints the last report.
wait_report() {
    local report=""
    for _ in $(seq 60); do
        report=$(send report) || report=""
        local all=1
        for word in "$@"; do
            [[ " $report " == *" $word "* ]] || all=0
        done
        if [ $all = 1 ]; then
            echo "$report"
            return 0
        fi
        sleep 0.2
    done
    echo "$report"
    return 1
}

# The main window as the X server sees it: "<w>x<h>+<x>+<y>" of the mapped window named "Tavik"
# with the given size.
x_window() {
    xwininfo -root -tree | grep '"Tavik"' | grep -o "$1+[-0-9]*+[-0-9]*" | head -n1
}

scenario() {
    local name=$1 size=$2 geometry=$3 tray=$4
    echo "--- $name (screen $size)"
    start_display "$size"
    if [ "$tray" = 1 ]; then
        trayer --edge top --align right --widthtype pixel --width 48 --height 24 --SetDockType false \
               >"$tmp/trayer-$size.log" 2>&1 &
        pids+=($!)
    fi

    TAVIK_TEST_CONTROL=1 "$app" >"$tmp/app-$size.log" 2>&1 &
    local pid=$!
    pids+=($pid)

    local w=${geometry#*,*,} ; w=${w%,*}
    local h=${geometry##*,}
    local x=${geometry%%,*}
    local y=${geometry#*,} ; y=${y%%,*}

    local report
    if ! report=$(wait_report visible=1 minimized=0 "geometry=$geometry" "tray=$tray"); then
        fail "$name: window not shown as expected: '$report' (wanted geometry=$geometry tray=$tray)"
        cat "$tmp/app-$size.log"
        return
    fi
    echo "opened: $report"
    local seen
    seen=$(x_window "${w}x${h}")
    [ "$seen" = "${w}x${h}+${x}+${y}" ] || fail "$name: X server shows the window at '$seen', wanted ${w}x${h}+${x}+${y}"

    [ "$(send close)" = ok ] || fail "$name: close not answered"
    if [ "$tray" = 1 ]; then
        report=$(wait_report visible=0) || fail "$name: close did not hide the window: '$report'"
    else
        report=$(wait_report visible=1 minimized=1) || fail "$name: close did not minimise the window: '$report'"
    fi
    echo "after close: $report"
    kill -0 "$pid" 2>/dev/null || fail "$name: the process ended when the window was closed"

    # A second launch brings the window back and ends at once with 0.
    timeout 10 "$app" >"$tmp/second-$size.log" 2>&1
    local second=$?
    [ $second = 0 ] || { fail "$name: second launch ended with $second"; cat "$tmp/second-$size.log"; }
    report=$(wait_report visible=1 minimized=0) || fail "$name: second launch did not bring the window back: '$report'"
    echo "after second launch: $report"

    # "Salir de Tavik" ends the process with 0.
    [ "$(send quit)" = ok ] || fail "$name: quit not answered"
    local code=""
    for _ in $(seq 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            code=$?
            break
        fi
        sleep 0.1
    done
    [ "$code" = 0 ] || { fail "$name: after \"Salir de Tavik\" the process ended with '${code:-still running}'"; cat "$tmp/app-$size.log"; }
    echo "quit: exit code ${code:-none}"
}

# 88% of 1280 x 800 is 1126.4 x 704, centred at (76.8, 48).
scenario "with a system tray" 1280x800 "77,48,1126,704" 1
# 88% of 1024 is 901.12, raised to 1000; 88% of 743 is 653.84; centred at (12, 44.58).
scenario "without a system tray" 1024x743 "12,45,1000,654" 0

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "PASS"
