#!/usr/bin/env bash
# Installs only the tools into a fresh folder and runs the installed
# zelvane-sim from there, as someone trying Zelvane without the simulator
# would: its demo and check load the plug-in installed with it.
#   installed_tools.sh BUILD_DIR SAMPLE_INI
set -euo pipefail
build=$1
sample=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --component tools --prefix "$prefix" >/dev/null
test -x "$prefix/bin/zelvane-sim" || { ls -R "$prefix"; exit 1; }
# Run from elsewhere, with the build out of reach, so only what was
# installed can be found.
cd "$prefix"
out=$(env -i PATH=/usr/bin:/bin "$prefix/bin/zelvane-sim")
echo "$out"
grep -q 'start Zelvane "tamrock.projects.zelvane" -> 1' <<<"$out"
grep -q '| Zelvane - parsing successful' <<<"$out"
grep -q 'tamrock/doors/tailstairs_transit = 99' <<<"$out"

set +e
report=$("$prefix/bin/zelvane-sim" check "$sample")
status=$?
set -e
echo "$report"
test "$status" -eq 0 || { echo "check exited $status"; exit 1; }
grep -q 'tamrock/doors/tailstairs_transit' <<<"$report"
