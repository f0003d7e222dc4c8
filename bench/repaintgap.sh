#!/usr/bin/env bash
# The longest time the real main window leaves itself unpainted while it
# imports one large module, and after, timed from outside the program: two
# builds side by side, alternating, on a display of their own (Xvfb with
# openbox), the Import dialog driven by real X input (xdotool).
#
#   bench/repaintgap.sh OLD NEW [ROUNDS] [PROCEDURES...]
#
# OLD and NEW are folders holding bin/larkspan (with its bin/BVQ_JQ.mde) and
# tools/larkspan-repaintprobe (either one's probe is used). ROUNDS is 3 by
# default, PROCEDURES 20000 60000: one module of that many procedures, as
# `larkspan-bench authors --module-procedures` writes it (WORDS=own: with a
# search word of its own in each procedure's comment), imported into a new
# application of an empty library, the index pane shown. SMALL=N (default
# 0) puts N small modules of SMALL_PROCEDURES procedures (default 30) after
# the large one in the same run. LOAD_CPUS (default 1) workers of
# `stress-ng --cpu` run beside the whole measurement.
#
# The probe (bench/repaintprobe.cpp) uncovers a spot of the main window
# over and over and times how long the spot stays unpainted. "during" is
# from the press of Import until the progress window is gone (the file's
# batch ends in it, its new index words go into the list then); "after" is
# from then until two seconds after the result box was answered. With small
# modules, "tail" is the last TAIL_MS (default 1500) ms of "during", while
# the last of them are stored. One line per run, then the medians per build
# and size.
set -euo pipefail

[[ $# -ge 2 ]] || { sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
rounds=${1:-3}
[[ $# -gt 0 ]] && shift
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(20000 60000)
probe=$new/tools/larkspan-repaintprobe
[[ -x $probe ]] || probe=$old/tools/larkspan-repaintprobe

source "$(dirname "${BASH_SOURCE[0]}")/xdisplay.sh"
WAIT_S=300
startDisplay
stress-ng --cpu "${LOAD_CPUS:-1}" --quiet >/dev/null 2>&1 &
pids+=($!)

# One run: prints "during_ms after_ms import_s tail_ms".
run() {
    local home program
    startProgram "$1" "$2"
    local main
    main=$(window Larkspan)
    xdotool windowactivate --sync "$main"
    sleep 0.5
    # The status bar's Index panel: the index pane takes the left side.
    xdotool mousemove --window "$main" 380 586 click 1
    sleep 0.5
    # A spot of the main window that no dialog of the import covers: its
    # lower left corner.
    eval "$(xdotool getwindowgeometry --shell "$main")"
    local spotX=$((X + 12)) spotY=$((Y + HEIGHT - 40))
    "$probe" "$spotX" "$spotY" --every 5 --give-up 20000 >"$home/probe.out" 2>/dev/null &
    local prober=$!
    local probeStart
    probeStart=$(now)
    sleep 0.5

    listFolderFiles
    local pressed
    pressed=$(now)
    xdotool key --clearmodifiers alt+m
    waitWindow "Action in Progress.  Please wait..." >/dev/null
    local progressGone boxShown
    progressGone=$(waitWindow "Action in Progress.  Please wait..." gone)
    boxShown=$(waitWindow "Import Code")
    sleep 1
    xdotool windowactivate --sync "$(window "Import Code")" key --clearmodifiers Return
    sleep 2
    local end
    end=$(now)
    kill "$prober" 2>/dev/null; wait "$prober" 2>/dev/null || true
    kill "$program" 2>/dev/null; wait "$program" 2>/dev/null || true
    awk -v s="$probeStart" -v p="$pressed" -v g="$progressGone" -v e="$end" -v b="$boxShown" \
        -v tail="${TAIL_MS:-1500}" '
        { t = s + $1; w = ($2 == "timeout") ? 20000 : $2 }
        t >= p && t < g && w > during { during = w }
        t >= g - tail && t < g && w > last { last = w }
        t >= g && t < e && w > after { after = w }
        END { printf "%d %d %.1f %d\n", during, after, (b - p) / 1000, last }' "$home/probe.out"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), stress-ng --cpu ${LOAD_CPUS:-1} beside"
printf '%-8s %-6s %-5s %10s %10s %9s %8s\n' procs build round during_ms after_ms import_s tail_ms
results=$work/results
: >"$results"
for size in "${sizes[@]}"; do
    folder=$work/module$size
    mkdir -p "$folder"
    module Module0 "$size" >"$folder/Module0.bas"
    # The small modules come after Module0 in the dialog's list.
    for ((k = 1; k <= ${SMALL:-0}; k++)); do
        name=$(printf 'Small%03d' "$k")
        module "$name" "${SMALL_PROCEDURES:-30}" >"$folder/$name.bas"
    done
    for ((r = 1; r <= rounds; r++)); do
        for label in old new; do
            build=$old
            [[ $label == new ]] && build=$new
            line=$(run "$build" "$folder")
            printf '%-8s %-6s %-5s %10s %10s %9s %8s\n' "$size" "$label" "$r" $line
            echo "$size $label $line" >>"$results"
        done
    done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians:"
for size in "${sizes[@]}"; do
    for label in old new; do
        for col in 3 4 6; do
            awk -v s="$size" -v l="$label" -v c="$col" '$1 == s && $2 == l { print $c }' "$results" | sort -n \
                | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s ", m }'
        done | awk -v s="$size" -v l="$label" -v small="${SMALL:-0}" '{
            printf "%-8s %-6s during_ms %s after_ms %s", s, l, $1, $2
            if (small > 0) printf " tail_ms %s", $3
            printf "\n" }'
    done
done
