#!/usr/bin/env bash
# Installs the build into a simulator's plugins folder in a fresh root and
# runs the installed plug-in from there, as a user would after copying it in.
#   installed_plugin.sh BUILD_DIR [PLUGIN [RUNNER [DRIVE]]]
# PLUGIN is the file in Zelvane/64/ (lin.xpl); a Windows build names win.xpl,
# "wine" as the program that runs zelvane-sim.exe and "Z:" as the drive
# Wine sees this machine's files on.
#
# The root's name is Polish and Japanese, outside a Western Windows' ANSI code
# page: zelvane-sim takes it from its arguments and the plug-in reads it
# through native paths.
set -euo pipefail
build=$1 plugin_name=${2:-lin.xpl} runner=${3:-} drive=${4:-}
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
root="$base/Pilot Łukasz 日本"
mkdir "$root"

cmake --install "$build" --component plugin --prefix "$root/Resources/plugins" >/dev/null
cmake --install "$build" --component tools --prefix "$root/tools" >/dev/null
# The simulator's plugins folder gets the plug-in's folder and nothing else.
test "$(ls "$root/Resources/plugins")" = Zelvane || { ls -R "$root/Resources/plugins"; exit 1; }
plugin="$root/Resources/plugins/Zelvane/64/$plugin_name"
test -f "$plugin" || { echo "not installed: $plugin"; exit 1; }
test -f "$root/Resources/plugins/Zelvane/Zelvane.ini" || { echo "no Zelvane.ini installed"; exit 1; }

script="$root/check.zsim"
printf 'log\nbindings\npress F5\nrun 4\nread tamrock/doors/tailstairs_transit\n' >"$script"
sim=$root/tools/bin/zelvane-sim
[[ -f $sim ]] || sim=$sim.exe
out=$($runner "$sim" --root "$drive$root" --plugin "$drive$plugin" "$drive$script")
echo "$out"

# The sample's settings are applied: parsed, nine bindings, the stairs move.
grep -q '| Zelvane - parsing successful' <<<"$out"
test "$(grep -c ' "0[0-8]"$' <<<"$out")" -eq 9
grep -q 'read tamrock/doors/tailstairs_transit = 99' <<<"$out"
