#!/usr/bin/env bash
# Installs the 64-bit Mac build into a fresh plugins folder: the universal
# mac.xpl goes to Zelvane/64/ beside where lin.xpl and win.xpl go, with the
# sample setup file in Zelvane/.
#   installed_mac_plugin.sh BUILD_DIR
set -euo pipefail
build=$1
plugins=$(mktemp -d)
trap 'rm -rf "$plugins"' EXIT

cmake --install "$build" --component plugin --prefix "$plugins" >/dev/null
installed=$(cd "$plugins" && find . -type f | sort)
expected=$'./Zelvane/64/mac.xpl\n./Zelvane/Zelvane.ini'
[[ $installed == "$expected" ]] || { echo "installed:"; echo "$installed"; exit 1; }
cmp "$build/bin/64/mac.xpl" "$plugins/Zelvane/64/mac.xpl"
[[ -x $plugins/Zelvane/64/mac.xpl ]] || { echo "mac.xpl installed without its execute bits"; exit 1; }
echo "$installed"
