#!/usr/bin/env bash
# What the WebAssembly build costs against the native tool, on the same
# files in one run (a benchmark, not a test): zelvane-sim check of the
# sample Zelvane.ini, and check --aircraft of a made-up aircraft of 3,000
# objects (tests/data/aircraft/clean's folder with its object copied 3,000
# times into folders of 100), each run five times by the native build
# (preset default) and by the WebAssembly one under Node.js (preset web,
# the page's program), with the medians and their ratio. Then the page
# itself in headless Chromium against the native tool, alternating: its
# check of the sample (web/browser/bench_setup.js), and its aircraft check
# (web/browser/bench_aircraft.js) on that aircraft and on one of 3,000
# objects of 100 KB each (300 MB), given the folder through its folder
# input and as a directory handle (as its folder picker gives one), with
# the floor (the files only listed and read by the handle's route) and the
# browser's peak memory, which stays flat however large the folder. The
# aircraft go in a temporary folder, removed afterwards. For figures that
# mean something, run it on cores of its own:
#   taskset -c 13,14 web/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps base web >&2
for preset in default web; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target zelvane-sim $([[ $preset == web ]] && echo zelvane-page) >&2
done
native=(build/default/bin/zelvane-sim)
wasm=(node --no-experimental-fetch build/web/bin/zelvane-sim.js)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
aircraft=$scratch/objects3000
mkdir "$aircraft"
cp -r tests/data/aircraft/clean/. "$aircraft/"
object=$aircraft/objects/stairs.obj
for ((i = 0; i < 3000; i++)); do
    folder=$aircraft/objects/set$((i / 100))
    mkdir -p "$folder"
    cp "$object" "$folder/part$i.obj"
done

# The median wall time of five runs, in milliseconds; the status the runs
# ended with must be the one given (the report's own).
median() {
    local want=$1 times=() start status
    shift
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        status=0
        "$@" >/dev/null 2>&1 || status=$?
        ((status == want)) || { echo "web/bench.sh: $* exited $status, not $want" >&2; exit 1; }
        times+=($((($(date +%s%N) - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

printf '%-34s %10s %10s %7s\n' "" "native" "wasm" "ratio"
report() {
    local name=$1 want=$2 a b
    shift 2
    a=$(median "$want" "${native[@]}" "$@")
    b=$(median "$want" "${wasm[@]}" "$@")
    printf '%-34s %8s ms %8s ms %6sx\n' "$name" "$a" "$b" "$(echo "scale=2; $b / $a" | bc)"
}
report "check sample/Zelvane.ini" 0 check sample/Zelvane.ini
status=0
"${native[@]}" check --aircraft "$aircraft" >/dev/null 2>&1 || status=$?
report "check --aircraft, 3,000 objects" "$status" check --aircraft "$aircraft"
echo "the page in Chromium, check sample/Zelvane.ini:"
node --no-experimental-fetch web/browser/bench_setup.js build/web/page "${native[0]}" sample/Zelvane.ini 5 | sed 's/^/  /'

# The same aircraft with every object 100 KB longer (3,000 vertices), for
# the page's memory.
heavy=$scratch/heavy3000
mkdir "$heavy"
cp -r tests/data/aircraft/clean/. "$heavy/"
{
    sed -n '1,/^POINT_COUNTS/p' "$object" | sed 's/^POINT_COUNTS 0 /POINT_COUNTS 3000 /'
    for ((v = 0; v < 3000; v++)); do echo "VT $v.5 1.25 -3.75 0 1 0 0.5 0.5"; done
    sed -n '/^POINT_COUNTS/,$p' "$object" | tail -n +2
} >"$scratch/heavy.obj"
for ((i = 0; i < 3000; i++)); do
    folder=$heavy/objects/set$((i / 100))
    mkdir -p "$folder"
    cp "$scratch/heavy.obj" "$folder/part$i.obj"
done
for folder in "$aircraft" "$heavy"; do
    echo "the page in Chromium, check --aircraft $(basename "$folder") ($(du -sh "$folder" | cut -f1)):"
    node --no-experimental-fetch web/browser/bench_aircraft.js build/web/page "${native[0]}" "$folder" 5 | sed 's/^/  /'
done
