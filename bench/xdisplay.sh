# What the bench's scripts that drive the real program share, sourced by
# them: a folder for the run's files, a display of their own, waits for its
# windows, the large module. What the run started (its process IDs in
# `pids`) is ended and the folder removed when the script exits.

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb on a display no other server holds (two runs side by side must
# not drive each other's windows) and openbox on it, and exports DISPLAY.
startDisplay() {
    local i
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for ((i = 0; i < 100; i++)); do
        [[ -s $work/display ]] && break
        sleep 0.1
    done
    [[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(head -1 "$work/display")
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    sleep 1
}

now() { date +%s%3N; }

# Waits until a window of that exact name is (or, with "gone", is no longer)
# mapped, for WAIT_S seconds at most (600 unless set); prints the time.
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
waitWindow() {
    local name=$1 gone=${2:-} limit=$((SECONDS + ${WAIT_S:-600}))
    while ((SECONDS < limit)); do
        if [[ -n $gone ]]; then [[ -z $(window "$name") ]] && break
        else [[ -n $(window "$name") ]] && break; fi
        sleep 0.02
    done
    now
}

# Starts BUILD's program (bin/larkspan) in FOLDER on a library of its own,
# a copy of the one it comes with, and waits until its main window shows and
# its start-up window has gone. Sets the caller's `home` (the library's
# folder) and `program` (its process ID).
startProgram() {
    local build=$1 folder=$2
    home=$(mktemp -d "$work/home.XXXX")
    cp "$build/bin/BVQ_JQ.mde" "$home/"
    (cd "$folder" && LARKSPAN_HOME=$home exec "$build/bin/larkspan" >"$home/out.log" 2>&1) &
    program=$!
    waitWindow Larkspan >/dev/null
    waitWindow "About Larkspan" gone >/dev/null
}

# From the active main window, opens the Import dialog and puts every file
# of the folder the program started in to its list (">>"). The application
# is named after the folder: a new one in an empty library.
listFolderFiles() {
    xdotool key --clearmodifiers ctrl+i
    waitWindow "Import From Text Code File\\(s\\)" >/dev/null
    local dialog
    dialog=$(window "Import From Text Code File\(s\)")
    xdotool windowactivate --sync "$dialog"
    sleep 0.3
    xdotool mousemove --window "$dialog" 348 87 click 1
    sleep 0.3
}

# A module NAME of N procedures, as the bench's authors tree writes it (no
# author or date notes); with WORDS=own each comment names its procedure
# too, so that every procedure brings a search word of its own to the index
# list. The large module is Module0, its procedures Step0 and on.
module() {
    awk -v m="$1" -v n="$2" -v own="${WORDS:-}" 'BEGIN {
        printf "Attribute VB_Name = \"%s\"\r\n'"'"' Keeps the work of %s\r\nOption Explicit\r\n", m, m
        step = (m == "Module0") ? "Step" : m "Step"
        for (p = 0; p < n; p++) {
            word = (own == "own") ? sprintf(" of %s%d", step, p) : ""
            printf "'"'"' Does the work number %d%s for the module\r\nPublic Function %s%d(ByVal a As Long) As Long\r\n    %s%d = a + %d\r\nEnd Function\r\n", p, word, step, p, step, p, p
        }
    }'
}
