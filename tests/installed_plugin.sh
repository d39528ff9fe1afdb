#!/usr/bin/env bash
# Installs the build into a simulator's plugins folder in a fresh root and
# runs the installed plug-in from there, as a user would after copying it in.
# A reinstall over it keeps the pilot's edited Zelvane.ini and puts the
# sample beside it.
#   installed_plugin.sh BUILD_DIR SAMPLE_INI [PLUGIN [RUNNER [DRIVE]]]
# PLUGIN is the file in Zelvane/64/ (lin.xpl); a Windows build names win.xpl,
# "wine" as the program that runs zelvane-sim.exe and "Z:" as the drive
# Wine sees this machine's files on. A PLUGIN with a "/" is its path in
# Zelvane/ ("./mac.xpl"). ZLV_TEST_PLUGIN, when set, is the
# plug-in file the tests run on, made by another build (a Mac file): that
# build's plug-in is installed in place of this one's, under the file's own
# name (bin/64/mac.xpl as 64/mac.xpl, bin/mac.xpl as mac.xpl in Zelvane/),
# and run by this build's tools.
#
# The root's name is Polish and Japanese, outside a Western Windows' ANSI code
# page: zelvane-sim takes it from its arguments and the plug-in reads it
# through native paths.
set -euo pipefail
build=$1 sample=$2 plugin_name=${3:-lin.xpl} runner=${4:-} drive=${5:-}
plugin_build=$build
if [[ -n ${ZLV_TEST_PLUGIN:-} ]]; then
    bin=$(dirname "$ZLV_TEST_PLUGIN")
    plugin_name=$(basename "$ZLV_TEST_PLUGIN")
    if [[ $bin == */64 ]]; then
        plugin_build=$(cd "$bin/../.." && pwd)
    else
        plugin_build=$(cd "$bin/.." && pwd)
        plugin_name=./$plugin_name
    fi
fi
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
root="$base/Pilot Łukasz 日本"
mkdir "$root"

cmake --install "$plugin_build" --component plugin --prefix "$root/Resources/plugins" >/dev/null
cmake --install "$build" --component tools --prefix "$root/tools" >/dev/null
# The simulator's plugins folder gets the plug-in's folder and nothing else.
test "$(ls "$root/Resources/plugins")" = Zelvane || { ls -R "$root/Resources/plugins"; exit 1; }
case $plugin_name in
    */*) plugin="$root/Resources/plugins/Zelvane/$plugin_name" ;;
    *) plugin="$root/Resources/plugins/Zelvane/64/$plugin_name" ;;
esac
test -f "$plugin" || { echo "not installed: $plugin"; exit 1; }
folder="$root/Resources/plugins/Zelvane"
test -f "$folder/Zelvane.ini" || { echo "no Zelvane.ini installed"; exit 1; }
cmp -s "$folder/Zelvane.ini" "$sample" || { echo "Zelvane.ini is not the sample"; exit 1; }
test ! -e "$folder/Zelvane.ini.sample" || { echo "a sample beside a fresh install"; exit 1; }

script="$root/check.zsim"
sim=$root/tools/bin/zelvane-sim
[[ -f $sim ]] || sim=$sim.exe
run() { $runner "$sim" --root "$drive$root" --plugin "$drive$plugin" "$drive$script"; }
printf 'log\nbindings\npress F5\nrun 4\nread tamrock/doors/tailstairs_transit\n' >"$script"
out=$(run)
echo "$out"

# The sample's settings are applied: parsed, nine bindings, the stairs move.
grep -q '| Zelvane - parsing successful' <<<"$out"
test "$(grep -c ' "0[0-8]"$' <<<"$out")" -eq 9
grep -q 'read tamrock/doors/tailstairs_transit = 99' <<<"$out"

# The pilot moves the stairs to F6; a reinstall keeps that.
printf '[CONFIG]\nTAILSTAIRSTRANSITTIME = 0.03\nTAILSTAIRSHOTKEY = F6\n' >"$folder/Zelvane.ini"
cp "$folder/Zelvane.ini" "$root/edited.ini"
cmake --install "$plugin_build" --component plugin --prefix "$root/Resources/plugins" >/dev/null
cmp -s "$folder/Zelvane.ini" "$root/edited.ini" || { echo "the reinstall changed the pilot's Zelvane.ini"; exit 1; }
cmp -s "$folder/Zelvane.ini.sample" "$sample" || { echo "no sample beside the pilot's file"; exit 1; }
test "$(ls "$root/Resources/plugins")" = Zelvane || { ls -R "$root/Resources/plugins"; exit 1; }
printf 'bindings\npress F6\nrun 4\nread tamrock/doors/tailstairs_transit\n' >"$script"
out=$(run)
echo "$out"
test "$(grep -c ' "0[0-8]"$' <<<"$out")" -eq 1
grep -q 'F6 DOWN "00"' <<<"$out"
grep -q 'read tamrock/doors/tailstairs_transit = 99' <<<"$out"
# A second reinstall leaves it so, and the sample is the sample again.
echo changed >"$folder/Zelvane.ini.sample"
cmake --install "$plugin_build" --component plugin --prefix "$root/Resources/plugins" >/dev/null
cmp -s "$folder/Zelvane.ini" "$root/edited.ini"
cmp -s "$folder/Zelvane.ini.sample" "$sample"
