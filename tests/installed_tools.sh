#!/usr/bin/env bash
# Installs only the tools into a fresh folder and runs the installed
# zelvane-sim from there, as someone trying Zelvane without the simulator
# would: its demo and check load the plug-in installed with it.
#   installed_tools.sh BUILD_DIR SAMPLE_INI [RUNNER [DRIVE]]
# A Windows build names "wine" as the program that runs zelvane-sim.exe and
# "Z:" as the drive Wine sees this machine's files on.
set -euo pipefail
build=$1 sample=$2 runner=${3:-} drive=${4:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --component tools --prefix "$prefix" >/dev/null
sim=$prefix/bin/zelvane-sim
[[ -f $sim ]] || sim=$sim.exe
test -x "$sim" || { ls -R "$prefix"; exit 1; }
# Run from elsewhere, with the build out of reach, so only what was
# installed can be found (Wine keeps the environment it needs).
cd "$prefix"
if [[ -n $runner ]]; then
    out=$($runner "$sim")
else
    out=$(env -i PATH=/usr/bin:/bin "$sim")
fi
echo "$out"
grep -q 'start Zelvane "tamrock.projects.zelvane" -> 1' <<<"$out"
grep -q '| Zelvane - parsing successful' <<<"$out"
grep -q 'tamrock/doors/tailstairs_transit = 99' <<<"$out"

set +e
report=$($runner "$sim" check "$drive$sample")
status=$?
set -e
echo "$report"
test "$status" -eq 0 || { echo "check exited $status"; exit 1; }
grep -q 'tamrock/doors/tailstairs_transit' <<<"$report"
