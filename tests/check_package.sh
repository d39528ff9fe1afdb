#!/usr/bin/env bash
# Reads the archive scripts/package writes, as a pilot would unpack it:
#   check_package.sh archive OUT BUILD_ROOT
#       OUT/SHA256SUMS holds the archive's sum; the archive unpacks without
#       fault into exactly the folder Zelvane/ with the four plug-in files,
#       Zelvane.ini and README.txt, each byte for byte the file built in
#       BUILD_ROOT/PRESET or kept in the sources (the text files with CR LF
#       line ends, every line), the plug-ins with their execute bits; no
#       plug-in file names the source or build folders
#   check_package.sh same OUT_A ROOT_A OUT_B ROOT_B
#       two package builds gave the same archive and the same plug-in files
# Run from the top of the source tree.
set -euo pipefail
export LC_ALL=C  # the order the archive is written in

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# In the archive, and where each came from.
readonly FILES="Zelvane/64/lin.xpl=release-linux/bin/lin.xpl
Zelvane/64/mac.xpl=release-mac64/bin/64/mac.xpl
Zelvane/64/win.xpl=release-windows/bin/win.xpl
Zelvane/README.txt=docs/README.txt
Zelvane/Zelvane.ini=sample/Zelvane.ini
Zelvane/mac.xpl=maci386/bin/mac.xpl"

archive_of() {
    local found=("$1"/Zelvane-*.zip)
    ((${#found[@]} == 1)) && [[ -f ${found[0]} ]] || { echo "FAIL: not one Zelvane-*.zip in $1" >&2; exit 1; }
    echo "${found[0]}"
}

case ${1:-} in
archive)
    out=$2 root=$3
    zip=$(archive_of "$out")
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/release-linux/CMakeCache.txt")
    [[ $(basename "$zip") == "Zelvane-$version.zip" ]] || fail "$(basename "$zip") is not named for version $version"
    (cd "$out" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS does not hold the archive's sum"
    [[ $(awk '{print $2}' "$out/SHA256SUMS") == "$(basename "$zip")" ]] || fail "SHA256SUMS names $(awk '{print $2}' "$out/SHA256SUMS")"
    unzip -tq "$zip" >/dev/null || fail "unzip -t finds faults in $zip"

    expected=$( (echo Zelvane/; echo Zelvane/64/; cut -d= -f1 <<<"$FILES") | sort)
    listed=$(unzip -Z1 "$zip")
    [[ $listed == "$expected" ]] || fail "the archive lists:"$'\n'"$listed"$'\n'"not:"$'\n'"$expected"

    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    unzip -q "$zip" -d "$unpacked"
    while IFS== read -r name from; do
        [[ $from == */bin/* ]] && from=$root/$from
        if [[ $name == *.txt || $name == *.ini ]]; then
            # Notepad before Windows 10 1809 shows a file of bare LFs as one line.
            cmp -s "$unpacked/$name" <(sed 's/\r$//; s/$/\r/' "$from") ||
                fail "$name is not $from with CR LF line ends"
            ! grep -q $'[^\r]$' "$unpacked/$name" || fail "$name has a line without CR LF"
            [[ $(tail -c 2 "$unpacked/$name" | od -An -tx1 | tr -d ' \n') == 0d0a ]] ||
                fail "$name does not end in CR LF"
        else
            cmp -s "$unpacked/$name" "$from" || fail "$name is not byte for byte $from"
        fi
        mode=$(unzip -Z -l "$zip" "$name" | awk -v n="$name" '$NF == n {print $1}')
        if [[ $name == *.xpl ]]; then
            [[ $mode == -rwxr-xr-x ]] || fail "$name has mode $mode, not -rwxr-xr-x"
            tests/check_shipped_file.sh paths "$unpacked/$name" "$PWD" "$(cd "$root" && pwd)" >/dev/null ||
                fail "$name names a build folder"
        else
            [[ $mode == -rw-r--r-- ]] || fail "$name has mode $mode, not -rw-r--r--"
        fi
    done <<<"$FILES"
    ((failures)) || echo "$(basename "$zip"): $(wc -l <<<"$listed") entries, each the built file; SHA256SUMS holds its sum"
    ;;
same)
    zip_a=$(archive_of "$2") zip_b=$(archive_of "$4")
    while IFS== read -r name from; do
        [[ $from == */bin/* ]] || continue
        cmp -s "$3/$from" "$5/$from" || fail "$name differs between $3/$from and $5/$from"
    done <<<"$FILES"
    cmp -s "$zip_a" "$zip_b" || fail "$zip_a and $zip_b differ"
    ((failures)) || echo "$zip_a and $zip_b: the same bytes, and so is each plug-in file"
    ;;
*)
    echo "usage: check_package.sh archive OUT BUILD_ROOT | same OUT_A ROOT_A OUT_B ROOT_B" >&2
    exit 64
    ;;
esac

((failures == 0))
