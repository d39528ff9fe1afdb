#!/usr/bin/env bash
# zelvane-sim built to WebAssembly, run under Node.js with the plug-in
# linked in, held to the native tools' stored outputs byte for byte:
#   tools_under_node.sh PROGRAM.js SOURCE_DIR
# - check: every setup file of tests/data/check prints its stored report and
#   exits with the status the report names;
# - scripts: every script of tests/data/scripts (with its options, and its
#   setup file in a root of its own) prints its stored transcript, but
#   those that start the plug-in again after a stop: a linked-in plug-in's
#   static state cannot start zeroed twice in one process, so the host
#   refuses that (status 4) and they are named as skipped;
# - plot: the demo's plot is docs/demo.svg.
set -uo pipefail
program=$(realpath "$1") source=$(realpath "$2")
sim=(node --no-experimental-fetch "$program")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0 ran=0 skipped=()
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cd "$source/tests/data/check"
for fixture in *.ini; do
    status=0
    "${sim[@]}" check "$fixture" </dev/null >"$scratch/out" 2>&1 || status=$?
    want=$(grep -o '(exit status [0-9]*)' "${fixture%.ini}.expected" | tail -n1 | tr -dc 0-9)
    cmp -s "$scratch/out" "${fixture%.ini}.expected" || fail "check $fixture printed:"$'\n'"$(cat "$scratch/out")"
    [[ -n $want && $status == "$want" ]] || fail "check $fixture exited $status, not ${want:-(none stored)}"
    ran=$((ran + 1))
done

version=$("${sim[@]}" --version | awk '{print $NF}')
cd "$source/tests/data/scripts"
for script in *.zsim; do
    name=${script%.zsim}
    if grep -qx 'start' "$script"; then
        skipped+=("$script")
        continue
    fi
    options=()
    [[ -f $name.args ]] && read -r -a options <"$name.args"
    if [[ -f $name.ini ]]; then
        root=$scratch/root-$name
        mkdir -p "$root/Resources/plugins/Zelvane"
        cp "$name.ini" "$root/Resources/plugins/Zelvane/Zelvane.ini"
        options+=(--root "$root")
    fi
    status=0
    "${sim[@]}" "${options[@]}" "$script" </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
    ((status == 0)) || fail "$script exited $status: $(cat "$scratch/err")"
    cmp -s "$scratch/out" <(sed "s/@ZLV_VERSION@/$version/g" "$name.expected") ||
        fail "$script printed:"$'\n'"$(diff <(sed "s/@ZLV_VERSION@/$version/g" "$name.expected") "$scratch/out")"
    ran=$((ran + 1))
done

cd "$source"
status=0
"${sim[@]}" plot --svg "$scratch/demo.svg" </dev/null >"$scratch/out" 2>&1 || status=$?
((status == 0)) || fail "plot --svg exited $status: $(cat "$scratch/out")"
cmp -s "$scratch/demo.svg" docs/demo.svg || fail "plot --svg did not draw docs/demo.svg"
ran=$((ran + 1))

((failures)) || echo "$ran runs under Node.js, each the native tools' stored output; skipped, as they start the plug-in again: ${skipped[*]:-none}"
((failures == 0))
