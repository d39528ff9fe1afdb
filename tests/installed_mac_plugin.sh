#!/usr/bin/env bash
# Installs a Mac build into a fresh plugins folder: the universal 64-bit
# mac.xpl goes to Zelvane/64/ beside where lin.xpl and win.xpl go, the
# 32-bit one to Zelvane/ itself, with the sample setup file in Zelvane/.
#   installed_mac_plugin.sh BUILD_DIR [FILE]
# FILE is where the build puts it in BUILD_DIR/bin and the install in
# Zelvane/: 64/mac.xpl (the default) or mac.xpl.
set -euo pipefail
build=$1 file=${2:-64/mac.xpl}
plugins=$(mktemp -d)
trap 'rm -rf "$plugins"' EXIT

cmake --install "$build" --component plugin --prefix "$plugins" >/dev/null
installed=$(cd "$plugins" && find . -type f | sort)
expected=$(printf '%s\n' "./Zelvane/$file" ./Zelvane/Zelvane.ini | sort)
[[ $installed == "$expected" ]] || { echo "installed:"; echo "$installed"; exit 1; }
cmp "$build/bin/$file" "$plugins/Zelvane/$file"
[[ -x $plugins/Zelvane/$file ]] || { echo "$file installed without its execute bits"; exit 1; }
echo "$installed"
