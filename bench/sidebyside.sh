#!/usr/bin/env bash
# Two builds side by side in one run: each measurement alternates between
# them, round after round, and the table gives the median of the rounds'
# figures (each figure itself a median of larkspan-bench's repeats), with
# the machine's load before and after.
#
#   bench/sidebyside.sh searches BASE NEW BASE_LIB NEW_LIB [ROUNDS]
#       `run --searches` on each build's library, and the new build again
#       with --unmapped (reads that copy their pages); grep and rg beside.
#   bench/sidebyside.sh startup BASE NEW BASE_LIB NEW_LIB [ROUNDS]
#       `run --startup`: the start-up time and its memory.
#   bench/sidebyside.sh languages BASE NEW BASE_LIB NEW_LIB [ROUNDS]
#       `run --languages`: the searches with a language on stale and
#       fresh statistics, beside the same searches without one.
#   bench/sidebyside.sh imports BASE NEW [ROUNDS]
#       `import` of the source trees the README names (those present).
#   bench/sidebyside.sh all BASE NEW WORK [ROUNDS]
#       the searches, the start-up and the imports above, with libraries
#       of 100,000 and 1,000,000 procedures that each build writes into
#       WORK (once; kept there), and the size of each library file.
#
# BASE and NEW are build folders holding tools/larkspan-bench (Release).
# A library folder holds BVQ_JQ.mde, written by that build's `generate`.
set -euo pipefail

trees=(/usr/share/javascript/jquery /usr/src/googletest /tmp/npm/node_modules/lodash
       /tmp/npm/node_modules/typescript/lib /tmp/jdk)

usage() {
    sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# One table from files of "name value" lines: one column per label, each
# value the median of that label's files for that name.
# table LABEL:FILE... (files of one label share a prefix; see below)
table() {
    awk '
        FNR == 1 { label = FILENAME; sub(/\.[0-9]+$/, "", label); sub(/.*\//, "", label) }
        NF == 2 && $2 ~ /^[0-9.]+$/ {
            if (!($1 in seen)) { seen[$1] = 1; names[++n] = $1 }
            if (!(label in known)) { known[label] = 1; labels[++m] = label }
            v[$1, label, ++c[$1, label]] = $2
        }
        function median(name, label,    k, i, j, t, a) {
            k = c[name, label]
            if (k == 0) return "-"
            for (i = 1; i <= k; i++) a[i] = v[name, label, i]
            for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
        }
        END {
            printf "%-28s", "name"
            for (j = 1; j <= m; j++) printf " %14s", labels[j]
            printf "\n"
            for (i = 1; i <= n; i++) {
                printf "%-28s", names[i]
                for (j = 1; j <= m; j++) printf " %14s", median(names[i], labels[j])
                printf "\n"
            }
        }' "$@"
}

tool() { echo "$1/tools/larkspan-bench"; }

# runs WHAT BASE NEW BASE_LIB NEW_LIB ROUNDS: `run` with WHAT's option on
# each build, alternating; for searches, the new build again unmapped.
runs() {
    local what=$1 base=$2 new=$3 baseLib=$4 newLib=$5 rounds=${6:-3} out
    out=$(mktemp -d)
    if [ "$what" = startup ]; then
        # The new runner starts the start-up tool beside it, and an older
        # runner knows no --startup: the base's tool beside a copy of it.
        mkdir -p "$out/base-build/tools"
        cp "$(tool "$new")" "$out/base-build/tools/"
        ln -s "$(cd "$base/tools" && pwd)/larkspan-bench-startup" "$out/base-build/tools/"
        base=$out/base-build
    fi
    echo "# $what: load before $(load)"
    for ((r = 1; r <= rounds; r++)); do
        "$(tool "$base")" run "$baseLib" "--$what" 2>/dev/null >"$out/base.$r"
        "$(tool "$new")" run "$newLib" "--$what" 2>/dev/null >"$out/new.$r"
        if [ "$what" = searches ]; then
            "$(tool "$new")" run "$newLib" --searches --unmapped 2>/dev/null >"$out/new-unmapped.$r"
        fi
    done
    echo "# $what: load after $(load), $rounds rounds (ms; MB for memory)"
    table "$out"/base.* "$out"/new*.*
    rm -rf "$out"
}

imports() {
    local base=$1 new=$2 rounds=${3:-3} out tree name label build
    out=$(mktemp -d)
    echo "# imports: load before $(load)"
    for ((r = 1; r <= rounds; r++)); do
        for tree in "${trees[@]}"; do
            [ -d "$tree" ] || continue
            name=$(basename "$tree")
            [ "$name" = lib ] && name=$(basename "$(dirname "$tree")")
            for label in base new; do
                build=$base
                [ "$label" = new ] && build=$new
                "$(tool "$build")" import "$tree" 2>/dev/null |
                    awk -v n="$name" '$1 == "import_ms" { print n "_import_ms", $2 }' >>"$out/$label.$r"
            done
        done
    done
    echo "# imports: load after $(load), $rounds rounds, ms"
    table "$out"/base.* "$out"/new.*
    rm -rf "$out"
}

all() {
    local base=$1 new=$2 work=$3 rounds=${4:-3} n label build dir
    for n in 100000 1000000; do
        for label in base new; do
            build=$base
            [ "$label" = new ] && build=$new
            dir="$work/$label-$n"
            if [ ! -f "$dir/BVQ_JQ.mde" ]; then
                echo "# writing $dir"
                "$(tool "$build")" generate --procedures "$n" --out "$dir" >/dev/null
            fi
        done
        echo "## $n procedures: library files, bytes"
        printf '%-28s %14s %14s\n' name base new
        printf '%-28s %14s %14s\n' library_bytes "$(stat -c %s "$work/base-$n/BVQ_JQ.mde")" \
            "$(stat -c %s "$work/new-$n/BVQ_JQ.mde")"
        echo "## $n procedures"
        runs searches "$base" "$new" "$work/base-$n" "$work/new-$n" "$rounds"
        runs startup "$base" "$new" "$work/base-$n" "$work/new-$n" "$rounds"
    done
    echo "## source trees"
    imports "$base" "$new" "$rounds"
}

[ $# -ge 1 ] || usage
mode=$1
shift
case "$mode" in
    searches|startup|languages) [ $# -ge 4 ] || usage; runs "$mode" "$@" ;;
    imports) [ $# -ge 2 ] || usage; imports "$@" ;;
    all) [ $# -ge 3 ] || usage; all "$@" ;;
    *) usage ;;
esac
