#!/usr/bin/env bash
# Reads the archive scripts/package writes, as a pilot would unpack it:
#   check_package.sh archive OUT BUILD_ROOT
#       OUT/SHA256SUMS holds the archive's sum; the archive unpacks without
#       fault into exactly the folder Zelvane/ with the four plug-in files,
#       Zelvane.ini and README.txt, each byte for byte the file built in
#       BUILD_ROOT/PRESET or kept in the sources (the text files with CR LF
#       line ends, every line), the plug-ins with their execute bits; no
#       plug-in file names the source or build folders
#   check_package.sh tools OUT BUILD_ROOT
#       the authors' tools: OUT/SHA256SUMS holds the sums of the Windows zip
#       and the Linux tar.gz as well; each unpacks into exactly the folder
#       Zelvane-tools/ with the program, the shipped plug-in it loads and the
#       sample Zelvane.ini, each byte for byte the built file, naming no
#       source or build folder; the Linux program asks for no glibc past
#       2.17; and each program, run from the unpacked folder (the Windows
#       one under Wine, in the prefix given as WINEPREFIX; scripts/with-wine
#       makes one), runs its demo on the plug-in beside it and prints each
#       setup-file fixture's stored report (tests/data/check) byte for byte,
#       exiting with the status it names
#   check_package.sh web OUT BUILD_ROOT
#       the page: OUT/SHA256SUMS holds the sum of Zelvane-web-VERSION.zip;
#       it unpacks into exactly the folder Zelvane-web/ with the page's own
#       files (web/page/) and zelvane.js, each byte for byte the one built in
#       BUILD_ROOT/web/page, naming no source or build folder; and the page,
#       opened from the unpacked folder (and from a server of it) in
#       headless Chromium and Firefox, checks the sample Zelvane.ini as the shipped Linux
#       zelvane-sim (from its archive in OUT) prints it, and setup-file and
#       aircraft fixtures, a broken file among them, as their stored
#       reports, and draws the demo's plot (web/browser/*_in_chromium.js)
#   check_package.sh same OUT_A ROOT_A OUT_B ROOT_B
#       two package builds gave the same archives and the same plug-in files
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
    local found=("$1"/Zelvane-[0-9]*.zip)
    ((${#found[@]} == 1)) && [[ -f ${found[0]} ]] || { echo "FAIL: not one Zelvane-VERSION.zip in $1" >&2; exit 1; }
    echo "${found[0]}"
}

case ${1:-} in
archive)
    out=$2 root=$3
    zip=$(archive_of "$out")
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/release-linux/CMakeCache.txt")
    [[ $(basename "$zip") == "Zelvane-$version.zip" ]] || fail "$(basename "$zip") is not named for version $version"
    (cd "$out" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS does not hold the archive's sum"
    grep -qx "[0-9a-f]\{64\}  $(basename "$zip")" "$out/SHA256SUMS" || fail "SHA256SUMS names no $(basename "$zip")"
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
tools)
    out=$2 root=$3
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/release-linux/CMakeCache.txt")
    windows=Zelvane-tools-$version-windows.zip linux=Zelvane-tools-$version-linux.tar.gz
    listed=$(awk '{print $2}' "$out/SHA256SUMS" | sort)
    [[ $listed == "$(printf '%s\n' "$linux" "$windows" "Zelvane-web-$version.zip" "$(basename "$(archive_of "$out")")" | sort)" ]] ||
        fail "SHA256SUMS names:"$'\n'"$listed"
    (cd "$out" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS does not hold the archives' sums"

    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    # In each archive, where each came from, and its mode.
    declare -A ARCHIVE_FILES=(
        [$windows]="Zelvane-tools/XPLM_64.dll=tools-windows/bin/XPLM_64.dll=-rwxr-xr-x
Zelvane-tools/Zelvane.ini=sample/Zelvane.ini=-rw-r--r--
Zelvane-tools/win.xpl=release-windows/bin/win.xpl=-rwxr-xr-x
Zelvane-tools/zelvane-sim.exe=tools-windows/bin/zelvane-sim.exe=-rwxr-xr-x"
        [$linux]="Zelvane-tools/Zelvane.ini=sample/Zelvane.ini=-rw-r--r--
Zelvane-tools/lin.xpl=release-linux/bin/lin.xpl=-rwxr-xr-x
Zelvane-tools/zelvane-sim=tools-linux/bin/zelvane-sim=-rwxr-xr-x")
    for archive in "$windows" "$linux"; do
        [[ -f $out/$archive ]] || { fail "no $out/$archive"; continue; }
        into=$unpacked/${archive%.zip}
        into=${into%.tar.gz}
        mkdir -p "$into"
        if [[ $archive == *.zip ]]; then
            unzip -tq "$out/$archive" >/dev/null || fail "unzip -t finds faults in $archive"
            listed=$(unzip -Z1 "$out/$archive")
            unzip -q "$out/$archive" -d "$into"
        else
            gzip -t "$out/$archive" || fail "gzip -t finds faults in $archive"
            listed=$(tar -tzf "$out/$archive")
            tar -xzf "$out/$archive" -C "$into"
        fi
        expected=$( (echo Zelvane-tools/; cut -d= -f1 <<<"${ARCHIVE_FILES[$archive]}") | sort)
        [[ $listed == "$expected" ]] || fail "$archive lists:"$'\n'"$listed"$'\n'"not:"$'\n'"$expected"
        while IFS== read -r name from mode; do
            [[ $from == */bin/* ]] && from=$root/$from
            if [[ $archive == *.zip && $name == *.ini ]]; then
                cmp -s "$into/$name" <(sed 's/\r$//; s/$/\r/' "$from") || fail "$archive: $name is not $from with CR LF line ends"
            else
                cmp -s "$into/$name" "$from" || fail "$archive: $name is not byte for byte $from"
            fi
            if [[ $archive == *.zip ]]; then
                got=$(unzip -Z -l "$out/$archive" "$name" | awk -v n="$name" '$NF == n {print $1}')
            else
                got=$(tar -tvzf "$out/$archive" "$name" | awk '{print $1}')
            fi
            [[ $got == "$mode" ]] || fail "$archive: $name has mode $got, not $mode"
            [[ $name == *.ini ]] || tests/check_shipped_file.sh paths "$into/$name" "$PWD" "$(cd "$root" && pwd)" >/dev/null ||
                fail "$archive: $name names a build folder"
        done <<<"${ARCHIVE_FILES[$archive]}"
    done

    tests/check_shipped_file.sh glibc-program "$unpacked/${linux%.tar.gz}/Zelvane-tools/zelvane-sim" >/dev/null ||
        fail "the Linux zelvane-sim asks for a glibc past 2.17, or a library past glibc's"
    # Each program from where it was unpacked, with nothing of the build in
    # reach: its demo with the plug-in beside it, then the check's fixtures.
    run_unpacked() {
        local program=$1 ran=0 status want demo
        shift
        "$@" "$program" </dev/null >"$unpacked/demo" 2>&1 || fail "$program: the demo failed:"$'\n'"$(cat "$unpacked/demo")"
        demo=$(cat "$unpacked/demo")
        grep -q '| Zelvane - parsing successful' <<<"$demo" && grep -q 'tamrock/doors/tailstairs_transit = 99' <<<"$demo" ||
            fail "$program: the demo did not move the tail stairs with the sample file:"$'\n'"$demo"
        for fixture in tests/data/check/*.ini; do
            # Into a file, as the suite's runner does: under Wine a pipe now
            # and then loses the output of a program that has ended.
            status=0
            (cd tests/data/check && "$@" "$program" check "$(basename "$fixture")") </dev/null >"$unpacked/report" 2>&1 || status=$?
            want=$(grep -o '(exit status [0-9]*)' "${fixture%.ini}.expected" | tail -n1 | tr -dc 0-9)
            cmp -s "$unpacked/report" "${fixture%.ini}.expected" ||
                fail "$program check $(basename "$fixture") printed:"$'\n'"$(cat "$unpacked/report")"
            [[ -n $want && $status == "$want" ]] || fail "$program check $(basename "$fixture") exited $status, not ${want:-(none stored)}"
            ran=$((ran + 1))
        done
        echo "$program: the demo, and $ran setup files checked as stored"
    }
    run_unpacked "$unpacked/${linux%.tar.gz}/Zelvane-tools/zelvane-sim" env -i PATH=/usr/bin:/bin
    if [[ -n ${WINEPREFIX:-} ]]; then
        run_unpacked "$unpacked/${windows%.zip}/Zelvane-tools/zelvane-sim.exe" wine
    else
        fail "no WINEPREFIX: the Windows tools were not run (run this under scripts/with-wine)"
    fi
    ((failures)) || echo "$windows and $linux: each file the built one, and each program runs as unpacked"
    ;;
web)
    out=$2 root=$3
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/release-linux/CMakeCache.txt")
    web=Zelvane-web-$version.zip linux=Zelvane-tools-$version-linux.tar.gz
    [[ -f $out/$web ]] || { echo "FAIL: no $out/$web" >&2; exit 1; }
    grep -qx "[0-9a-f]\{64\}  $web" "$out/SHA256SUMS" || fail "SHA256SUMS names no $web"
    (cd "$out" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS does not hold the archives' sums"
    unzip -tq "$out/$web" >/dev/null || fail "unzip -t finds faults in $web"
    names=(zelvane.js)
    for file in web/page/*; do
        names+=("$(basename "$file")")
    done
    expected=$( (echo Zelvane-web/; printf 'Zelvane-web/%s\n' "${names[@]}") | sort)
    listed=$(unzip -Z1 "$out/$web")
    [[ $listed == "$expected" ]] || fail "$web lists:"$'\n'"$listed"$'\n'"not:"$'\n'"$expected"

    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    unzip -q "$out/$web" -d "$unpacked"
    page=$unpacked/Zelvane-web
    for name in "${names[@]}"; do
        cmp -s "$page/$name" "$root/web/page/$name" || fail "$web: Zelvane-web/$name is not $root/web/page/$name"
        ! grep -qF -e "$PWD" -e "$(cd "$root" && pwd)" "$page/$name" || fail "$web: Zelvane-web/$name names the source or build folder"
    done
    # The sample, as the shipped Linux program prints it from its folder.
    mkdir "$unpacked/tools" "$unpacked/sample"
    tar -xzf "$out/$linux" -C "$unpacked/tools"
    cp sample/Zelvane.ini "$unpacked/sample/"
    (cd "$unpacked/sample" && ../tools/Zelvane-tools/zelvane-sim check Zelvane.ini >Zelvane.expected) || true
    [[ -s $unpacked/sample/Zelvane.expected ]] || fail "the shipped zelvane-sim printed no report of the sample"
    node --no-experimental-fetch web/browser/page_in_chromium.js "$page" . "$out/screenshots" "$unpacked/sample/Zelvane.ini" ||
        fail "the unpacked page does not check or plot as zelvane-sim does (screenshots in $out/screenshots)"
    node --no-experimental-fetch web/browser/aircraft_in_chromium.js "$page" . "$out/screenshots" ||
        fail "the unpacked page does not check an aircraft as zelvane-sim does (screenshots in $out/screenshots)"
    ZLV_BROWSER=firefox node --no-experimental-fetch web/browser/page_in_chromium.js "$page" . "$out/screenshots/firefox" \
        "$unpacked/sample/Zelvane.ini" && ZLV_BROWSER=firefox node --no-experimental-fetch web/browser/aircraft_in_chromium.js \
        "$page" . "$out/screenshots/firefox" || fail "the unpacked page fails in Firefox (screenshots in $out/screenshots/firefox)"
    ((failures)) || echo "$web: each file the built one, and the page as unpacked checks and plots as zelvane-sim does"
    ;;
same)
    zip_a=$(archive_of "$2") zip_b=$(archive_of "$4")
    while IFS== read -r name from; do
        [[ $from == */bin/* ]] || continue
        cmp -s "$3/$from" "$5/$from" || fail "$name differs between $3/$from and $5/$from"
    done <<<"$FILES"
    cmp -s "$zip_a" "$zip_b" || fail "$zip_a and $zip_b differ"
    for tools in "$2"/Zelvane-tools-* "$2"/Zelvane-web-*; do
        cmp -s "$tools" "$4/$(basename "$tools")" || fail "$tools and $4/$(basename "$tools") differ"
    done
    ((failures)) || echo "$zip_a and $zip_b: the same bytes, and so is each plug-in file, tools archive and the page's"
    ;;
*)
    echo "usage: check_package.sh archive OUT BUILD_ROOT | tools OUT BUILD_ROOT | web OUT BUILD_ROOT | same OUT_A ROOT_A OUT_B ROOT_B" >&2
    exit 64
    ;;
esac

((failures == 0))
