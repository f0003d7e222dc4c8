#!/usr/bin/env bash
# How long the real program takes to end an import once Stop is answered
# Yes while it reads one large file, timed from outside the program: two
# builds side by side, alternating, on a display of their own (Xvfb with
# openbox), the Import dialog, the progress window's Cancel and the stop
# question driven by real X input (xdotool).
#
#   bench/stopgap.sh OLD NEW [ROUNDS] [PROCEDURES]
#
# OLD and NEW are folders holding bin/larkspan (with its bin/BVQ_JQ.mde).
# ROUNDS is 3 by default. The file is one module of PROCEDURES procedures
# (100000 by default, each with a comment), as repaintgap.sh writes it,
# imported into a new application of an empty library; Cancel is pressed
# CANCEL_AFTER seconds (default 1) after the progress window shows, while
# the module is read, and the question is answered Yes. "stop_ms" is from
# that answer until the result box shows, "import_s" from the press of
# Import until then; "ask_ms", from the press of Cancel until the question
# shows, is what a box takes to show here (the road asks in its next turn
# of the event loop, within a twentieth of a second). One line per run,
# then the medians per build.
set -euo pipefail

[[ $# -ge 2 ]] || { sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
rounds=${3:-3}
size=${4:-100000}

source "$(dirname "${BASH_SOURCE[0]}")/xdisplay.sh"
startDisplay

# One run: prints "stop_ms ask_ms import_s".
run() {
    local home program
    startProgram "$1" "$2"
    xdotool windowactivate --sync "$(window Larkspan)"
    sleep 0.5
    listFolderFiles
    local pressed cancelled asked answered ended
    pressed=$(now)
    xdotool key --clearmodifiers alt+m
    waitWindow "Action in Progress.  Please wait..." >/dev/null
    sleep "${CANCEL_AFTER:-1}"
    xdotool windowactivate --sync "$(window "Action in Progress.  Please wait...")"
    cancelled=$(now)
    xdotool key --clearmodifiers alt+c
    asked=$(waitWindow "Import Code File")
    xdotool windowactivate --sync "$(window "Import Code File")"
    answered=$(now)
    xdotool key --clearmodifiers alt+y
    ended=$(waitWindow "Import Code")
    sleep 0.3
    xdotool windowactivate --sync "$(window "Import Code")" key --clearmodifiers Return
    sleep 0.5
    kill "$program" 2>/dev/null; wait "$program" 2>/dev/null || true
    echo "$((ended - answered)) $((asked - cancelled)) $(awk -v p="$pressed" -v e="$ended" 'BEGIN { printf "%.1f", (e - p) / 1000 }')"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %-6s %-5s %9s %9s %9s\n' procs build round stop_ms ask_ms import_s
results=$work/results
: >"$results"
folder=$work/module$size
mkdir -p "$folder"
module Module0 "$size" >"$folder/Module0.bas"
for ((r = 1; r <= rounds; r++)); do
    for label in old new; do
        build=$old
        [[ $label == new ]] && build=$new
        line=$(run "$build" "$folder")
        printf '%-8s %-6s %-5s %9s %9s %9s\n' "$size" "$label" "$r" $line
        echo "$label $line" >>"$results"
    done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians:"
for label in old new; do
    for col in 2 3; do
        awk -v l="$label" -v c="$col" '$1 == l { print $c }' "$results" | sort -n \
            | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s ", m }'
    done | awk -v l="$label" '{ printf "%-6s stop_ms %s ask_ms %s\n", l, $1, $2 }'
done
