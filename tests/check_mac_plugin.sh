#!/usr/bin/env bash
# Reads the universal 64-bit mac.xpl as the Mac's loader would see it, with
# the LLVM tools (no Mac needed):
#   check_mac_plugin.sh CHECK PLUGIN XPLM_DEF
# CHECK is one of
#   slices     exactly the x86_64 and arm64 slices, each a 64-bit bundle,
#              the x86_64 one for macOS 10.12 and later, the arm64 one for
#              11.0 and later
#   exports    each slice exports the five entry points and nothing else
#   imports    each slice loads libSystem and the simulator's XPLM framework
#              and no other library, in the two-level namespace; each
#              undefined name is bound to libSystem, or is an SDK function
#              (those XPLM_DEF lists) bound to XPLM, none left to a lookup
#   signature  the arm64 slice carries an ad-hoc signature whose page hashes
#              match its code, as Apple Silicon demands before running it
# The tools are LLVM_OBJDUMP, LLVM_NM and LLVM_LIPO from the environment,
# else Debian's llvm-14 names.
set -euo pipefail

check=$1 plugin=$2 def=$3
objdump=${LLVM_OBJDUMP:-llvm-objdump-14}
nm=${LLVM_NM:-llvm-nm-14}
lipo=${LLVM_LIPO:-llvm-lipo-14}
readonly SLICES="arm64 x86_64"
readonly XPLM=@executable_path/../../../Resources/plugins/XPLM.framework/XPLM
# The oldest macOS each slice runs on: Intel Macs from 10.12, Apple Silicon
# from its first, 11.0.
minimum() { [[ $1 == x86_64 ]] && echo 10.12 || echo 11.0; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

case $check in
slices)
    archs=$("$lipo" -archs "$plugin" | tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' ')
    [[ $archs == "$SLICES " ]] || fail "slices are \"$archs\", not \"$SLICES\""
    for arch in $SLICES; do
        headers=$("$objdump" --macho --arch="$arch" --private-headers "$plugin")
        # The Mach header's row: magic cputype cpusubtype caps filetype ...
        read -r magic _ _ _ filetype _ < <(grep -A1 '^ *magic' <<<"$headers" | tail -n1)
        [[ $magic == MH_MAGIC_64 ]] || fail "$arch: magic $magic, not MH_MAGIC_64"
        [[ $filetype == BUNDLE ]] || fail "$arch: file type $filetype, not BUNDLE"
        # Systems before 10.14 read the minimum from LC_VERSION_MIN_MACOSX
        # alone, later ones from LC_BUILD_VERSION; a slice carries one.
        build=$(grep -A4 'cmd LC_BUILD_VERSION' <<<"$headers" || true)
        old_style=$(grep -A3 'cmd LC_VERSION_MIN_MACOSX' <<<"$headers" || true)
        if [[ -n $build && -z $old_style ]]; then
            platform=$(awk '$1 == "platform" {print $2}' <<<"$build")
            minos=$(awk '$1 == "minos" {print $2}' <<<"$build")
            [[ $platform == macos ]] || fail "$arch: built for \"$platform\", not macos"
        elif [[ -n $old_style && -z $build ]]; then
            minos=$(awk '$1 == "version" {print $2}' <<<"$old_style")
        else
            fail "$arch: not exactly one of LC_BUILD_VERSION and LC_VERSION_MIN_MACOSX"
            minos=
        fi
        [[ $minos == "$(minimum "$arch")" ]] || fail "$arch: minimum macOS \"$minos\", not $(minimum "$arch")"
        echo "$arch: $filetype, macOS $minos and later"
    done
    ;;
exports)
    expected=$(printf '_%s\n' XPluginDisable XPluginEnable XPluginReceiveMessage XPluginStart XPluginStop)
    for arch in $SLICES; do
        exported=$("$nm" --arch="$arch" --extern-only --defined-only --just-symbol-name "$plugin" | sort)
        [[ $exported == "$expected" ]] || fail "$arch exports:"$'\n'"$exported"
        echo "$arch exports $(wc -l <<<"$exported") names"
    done
    ;;
imports)
    sdk=$(sed -n '/^EXPORTS/,$p' "$def" | awk 'NR > 1 && $1 !~ /^;/ {print "_" $1}')
    [[ -n $sdk ]] || { echo "FAIL: no SDK functions listed in $def"; exit 1; }
    for arch in $SLICES; do
        libraries=$("$objdump" --macho --arch="$arch" --dylibs-used "$plugin" | tail -n +2 | awk '{print $1}' | sort)
        [[ $libraries == "$(printf '%s\n' "$XPLM" /usr/lib/libSystem.B.dylib | sort)" ]] ||
            fail "$arch loads:"$'\n'"$libraries"
        headers=$("$objdump" --macho --arch="$arch" --private-headers "$plugin")
        grep -A1 '^ *magic' <<<"$headers" | tail -n1 | grep -qw TWOLEVEL ||
            fail "$arch: not in the two-level namespace"
        from_xplm=0 from_system=0
        while read -r line; do
            name=$(awk '{print $3}' <<<"$line")
            case $line in
            *"(undefined) external "*" (from XPLM)")
                grep -qxF -- "$name" <<<"$sdk" || fail "$arch: $name is bound to XPLM, but is no SDK function"
                from_xplm=$((from_xplm + 1))
                ;;
            *"(undefined) external "*" (from libSystem)")
                ! grep -qxF -- "$name" <<<"$sdk" || fail "$arch: the SDK function $name is bound to libSystem"
                from_system=$((from_system + 1))
                ;;
            *) fail "$arch: undefined name bound to neither library: $line" ;;
            esac
        done < <("$nm" --arch="$arch" --undefined-only -m "$plugin")
        ((from_xplm > 0)) || fail "$arch: no SDK function bound to XPLM"
        # What the loader itself reads: every bind names its library.
        while read -r segment section address type addend dylib symbol; do
            if grep -qxF -- "$symbol" <<<"$sdk"; then
                [[ $dylib == XPLM ]] || fail "$arch: $symbol is bound to \"$dylib\", not XPLM"
            else
                [[ $dylib == libSystem ]] || fail "$arch: $symbol is bound to \"$dylib\", not libSystem"
            fi
        done < <("$objdump" --macho --arch="$arch" --bind "$plugin" | awk 'NF == 7 && $1 ~ /^__/')
        while read -r segment section address dylib symbol; do
            if grep -qxF -- "$symbol" <<<"$sdk"; then
                [[ $dylib == XPLM ]] || fail "$arch: $symbol is bound lazily to \"$dylib\", not XPLM"
            else
                [[ $dylib == libSystem ]] || fail "$arch: $symbol is bound lazily to \"$dylib\", not libSystem"
            fi
        done < <("$objdump" --macho --arch="$arch" --lazy-bind "$plugin" | awk 'NF == 5 && $1 ~ /^__/')
        echo "$arch: $from_xplm SDK functions bound to XPLM, $from_system names to libSystem"
    done
    ;;
signature)
    slice=$(mktemp)
    trap 'rm -f "$slice"' EXIT
    "$lipo" "$plugin" -thin arm64 -output "$slice"
    # Big-endian 32-bit word and byte at an offset in the slice.
    u32() { printf '%d' "0x$(od -An -tx1 -j "$1" -N4 "$slice" | tr -d ' \n')"; }
    u8() { printf '%d' "0x$(od -An -tx1 -j "$1" -N1 "$slice" | tr -d ' \n')"; }

    command=$("$objdump" --macho --private-headers "$slice" | grep -A3 'cmd LC_CODE_SIGNATURE' || true)
    [[ -n $command ]] || { echo "FAIL: the arm64 slice has no code signature"; exit 1; }
    dataoff=$(awk '$1 == "dataoff" {print $2}' <<<"$command")

    # An embedded signature: a super blob indexing its blobs by type; the
    # code directory is type 0.
    (($(u32 "$dataoff") == 0xfade0cc0)) || { echo "FAIL: no embedded signature at $dataoff"; exit 1; }
    count=$(u32 $((dataoff + 8)))
    directory=
    for ((i = 0; i < count; i++)); do
        if (($(u32 $((dataoff + 12 + 8 * i))) == 0)); then
            directory=$((dataoff + $(u32 $((dataoff + 16 + 8 * i)))))
        fi
    done
    [[ -n $directory ]] || { echo "FAIL: the signature has no code directory"; exit 1; }
    (($(u32 "$directory") == 0xfade0c02)) || { echo "FAIL: bad code directory magic"; exit 1; }
    flags=$(u32 $((directory + 12)))
    hash_offset=$(u32 $((directory + 16)))
    code_slots=$(u32 $((directory + 28)))
    code_limit=$(u32 $((directory + 32)))
    hash_size=$(u8 $((directory + 36)))
    hash_type=$(u8 $((directory + 37)))
    page_size=$((1 << $(u8 $((directory + 39)))))

    ((flags & 0x2)) || fail "the signature is not ad hoc (flags $flags)"
    ((hash_type == 2 && hash_size == 32)) || fail "hash type $hash_type of $hash_size bytes, not SHA-256"
    ((code_limit == dataoff)) || fail "the signature covers $code_limit bytes, not the $dataoff before it"
    ((code_slots == (code_limit + page_size - 1) / page_size)) ||
        fail "$code_slots page hashes for $code_limit bytes in pages of $page_size"
    # Each page's hash, as the loader checks it when it maps the page.
    for ((page = 0; page < code_slots; page++)); do
        start=$((page * page_size))
        length=$((code_limit - start < page_size ? code_limit - start : page_size))
        actual=$(dd if="$slice" bs="$page_size" iflag=skip_bytes,count_bytes skip="$start" count="$length" \
            status=none | sha256sum | cut -d' ' -f1)
        stored=$(od -An -tx1 -j $((directory + hash_offset + page * hash_size)) -N "$hash_size" "$slice" |
            tr -d ' \n')
        [[ $actual == "$stored" ]] || fail "page $page: hash $stored in the signature, $actual in the code"
    done
    ((failures)) || echo "arm64: ad-hoc signature, $code_slots pages of $page_size bytes, every hash matches"
    ;;
*)
    echo "unknown check \"$check\"" >&2
    exit 2
    ;;
esac

((failures == 0))
