#!/usr/bin/env bash
# Reads the universal 64-bit mac.xpl, or the 32-bit one, as the Mac's loader
# would see it, with the LLVM tools (no Mac needed):
#   check_mac_plugin.sh CHECK PLUGIN XPLM_DEF [CF_HEADER LIBSYSTEM_TBD]
# For the 64-bit file, CHECK is one of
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
# For the 32-bit file (i386), one of
#   i386-header    an i386 bundle for Mac OS X 10.6 and later
#   i386-exports   it exports the five entry points and nothing else
#   i386-imports   it loads libSystem and Core Foundation, with the versions
#                  a Mac OS X 10.6 link records, and no other library; its
#                  undefined names are SDK functions (those XPLM_DEF lists),
#                  Core Foundation's (those CF_HEADER, our stand-in's header,
#                  declares) or libSystem's (those LIBSYSTEM_TBD lists, some
#                  in the "$UNIX2003" form of i386), each with that library in
#                  its symbol table entry
#   i386-binds     every SDK function is bound by flat lookup, every Core
#                  Foundation function to Core Foundation, every other name
#                  to libSystem
#   i386-pointers  no __pointers section; every lazy pointer is bound and
#                  rebased, every other pointer slot bound or rebased, but
#                  the stub helper's cache, which the loader fills in
#   i386-stubs     the absolute operand of every stub, and the stub helper's
#                  two, are rebased as text
# The tools are LLVM_OBJDUMP, LLVM_NM and LLVM_LIPO from the environment,
# else Debian's llvm-14 names.
set -euo pipefail

check=$1 plugin=$2 def=$3 cf_header=${4:-} libsystem=${5:-}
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

# Numbers as llvm-objdump prints them, hexadecimal or decimal, for an awk
# without strtonum.
readonly NUM_AWK='function num(s,  v, i) {
    if (s !~ /^0x/) return s + 0
    s = tolower(substr(s, 3)); v = 0
    for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
}'
# The 32-bit file's sections, one a line: segment section address size
# file-offset type, the numbers in decimal.
i386_sections() {
    "$objdump" --macho --private-headers "$plugin" | awk "$NUM_AWK"'
        $1 == "sectname" { sect = $2 }
        $1 == "segname" && sect != "" { seg = $2 }
        $1 == "addr" && sect != "" { addr = num($2) }
        $1 == "size" && sect != "" { size = num($2) }
        $1 == "offset" && sect != "" { offset = $2 }
        $1 == "type" && sect != "" { print seg, sect, addr, size, offset, $2; sect = "" }'
}
# The address where a segment starts, and where its first section does:
# llvm-objdump-14 prints rebase and bind addresses counted from the latter.
i386_segment_shift() {
    "$objdump" --macho --private-headers "$plugin" | awk -v want="$1" "$NUM_AWK"'
        $1 == "cmd" { incmd = ($2 == "LC_SEGMENT") }
        incmd && $1 == "segname" && !inseg { if ($2 == want) inseg = 1; else incmd = 0 }
        inseg && $1 == "vmaddr" { vmaddr = num($2) }
        inseg && $1 == "addr" { print num($2) - vmaddr; exit }'
}
# Rebased addresses of one type ("pointer" or "text abs32"), in decimal, as
# the loader sees them.
i386_rebases() {
    local type=$1 segment=$2 shift
    shift=$(i386_segment_shift "$segment")
    "$objdump" --macho --rebase "$plugin" | awk -v type="$type" -v seg="$segment" -v shift="$shift" "$NUM_AWK"'
        NR > 3 && $1 == seg { t = $4; for (i = 5; i <= NF; i++) t = t " " $i
                              if (t == type) print num($3) - shift }' | sort -n
}
# Bound addresses (binds and lazy binds), in decimal, with the library they
# are looked up in.
i386_binds() {
    local shift
    shift=$(i386_segment_shift __DATA)
    "$objdump" --macho --bind --lazy-bind "$plugin" | awk -v shift="$shift" "$NUM_AWK"'
        /^Bind table:/ { table = "bind"; next }
        /^Lazy bind table:/ { table = "lazy"; next }
        $1 == "segment" { next }
        table == "bind" && NF >= 7 { print table, num($3) - shift, $6, $7 }
        table == "lazy" && NF >= 5 { print table, num($3) - shift, $4, $5 }'
}
u8() { printf '%d' "0x$(od -An -tx1 -j "$1" -N1 "$plugin" | tr -d ' \n')"; }
u32le() { printf '%d' "0x$(od -An -tx1 -j "$1" -N4 "$plugin" | awk '{print $4 $3 $2 $1}')"; }

i386_check() {
    case $check in
    i386-header)
        headers=$("$objdump" --macho --private-headers "$plugin")
        read -r magic cputype _ _ filetype _ < <(grep -A1 '^ *magic' <<<"$headers" | tail -n1)
        [[ $magic == MH_MAGIC ]] || fail "magic $magic, not MH_MAGIC"
        [[ $cputype == I386 ]] || fail "processor $cputype, not I386"
        [[ $filetype == BUNDLE ]] || fail "file type $filetype, not BUNDLE"
        minimum=$(grep -A2 'cmd LC_VERSION_MIN_MACOSX' <<<"$headers" | awk '$1 == "version" {print $2}')
        [[ $minimum == 10.6 ]] || fail "minimum Mac OS X \"$minimum\", not 10.6"
        if grep -q 'LC_BUILD_VERSION' <<<"$headers"; then
            fail "an LC_BUILD_VERSION, which Mac OS X 10.6 does not know"
        fi
        echo "$cputype $filetype, Mac OS X $minimum and later"
        ;;
    i386-exports)
        expected=$(printf '_%s\n' XPluginDisable XPluginEnable XPluginReceiveMessage XPluginStart XPluginStop)
        exported=$("$nm" --extern-only --defined-only --just-symbol-name "$plugin" | sort)
        [[ $exported == "$expected" ]] || fail "exports:"$'\n'"$exported"
        echo "exports $(wc -l <<<"$exported") names"
        ;;
    i386-imports)
        sdk=$(sed -n '/^EXPORTS/,$p' "$def" | awk 'NR > 1 && $1 !~ /^;/ {print "_" $1}')
        cf=$(grep -oE '\bCF[A-Za-z]+\(' "$cf_header" | tr -d '(' | sed 's/^/_/' | sort -u)
        [[ -n $sdk && -n $cf ]] || { echo "FAIL: no SDK or Core Foundation functions in $def, $cf_header"; exit 1; }
        libraries=$("$objdump" --macho --dylibs-used "$plugin" | tail -n +2 | sed 's/^[[:space:]]*//')
        expected="/usr/lib/libSystem.B.dylib (compatibility version 1.0.0, current version 125.0.0)
/System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation (compatibility version 150.0.0, current version 550.0.0)"
        [[ $libraries == "$expected" ]] || fail "loads libraries:"$'\n'"$libraries"
        counts=(0 0 0)
        while read -r line; do
            name=$(awk '{print $3}' <<<"$line")
            [[ $line == *"(undefined) external "* ]] || { fail "unexpected undefined name: $line"; continue; }
            # The symbol table names the library too, as nm -m shows it.
            if grep -qxF -- "$name" <<<"$sdk"; then
                counts[0]=$((counts[0] + 1)) from="(dynamically looked up)"
            elif grep -qxF -- "$name" <<<"$cf"; then
                counts[1]=$((counts[1] + 1)) from="(from CoreFoundation)"
            elif grep -qF -- "'${name%\$UNIX2003}'" "$libsystem" || grep -qE -- "[ ,]${name%\$UNIX2003}[ ,]" "$libsystem"; then
                counts[2]=$((counts[2] + 1)) from="(from libSystem)"
            else
                fail "$name is neither the SDK's, nor Core Foundation's, nor libSystem's"
                continue
            fi
            [[ $line == *" $from" ]] || fail "the symbol table does not say $name is $from: $line"
        done < <("$nm" --undefined-only -m "$plugin")
        ((counts[0] > 0 && counts[1] > 0)) || fail "no SDK or no Core Foundation function among the undefined names"
        echo "${counts[0]} SDK functions, ${counts[1]} of Core Foundation's and ${counts[2]} names of libSystem's; loads libSystem and Core Foundation"
        ;;
    i386-binds)
        sdk=$(sed -n '/^EXPORTS/,$p' "$def" | awk 'NR > 1 && $1 !~ /^;/ {print "_" $1}')
        cf=$(grep -oE '\bCF[A-Za-z]+\(' "$cf_header" | tr -d '(' | sed 's/^/_/' | sort -u)
        binds=$(i386_binds)
        [[ -n $binds ]] || fail "no binds at all"
        flat=0
        while read -r table address library symbol; do
            if grep -qxF -- "$symbol" <<<"$sdk"; then
                want=flat-namespace flat=$((flat + 1))
            elif grep -qxF -- "$symbol" <<<"$cf"; then
                want=CoreFoundation
            else
                want=libSystem
            fi
            [[ $library == "$want" ]] || fail "$table bind of $symbol at $address looks in \"$library\", not \"$want\""
        done <<<"$binds"
        echo "$(wc -l <<<"$binds") binds and lazy binds: the $flat SDK functions' flat lookups, the others by library"
        ;;
    i386-pointers)
        sections=$(i386_sections)
        if grep -q ' __pointers ' <<<"$sections"; then
            fail "a __pointers section, whose slots the linker neither binds nor rebases"
        fi
        rebased=$(i386_rebases pointer __DATA)
        binds=$(i386_binds)
        # The helper pushes its cache's address for the binder: "68 ADDR".
        read -r _ _ _ _ helper_offset _ < <(grep '^__TEXT __stub_helper ' <<<"$sections")
        cache=$(u32le $((helper_offset + 1)))
        slots=0
        while read -r _ sect addr size _ type; do
            [[ $type == S_NON_LAZY_SYMBOL_POINTERS || $type == S_LAZY_SYMBOL_POINTERS ]] || continue
            for ((slot = addr; slot < addr + size; slot += 4)); do
                slots=$((slots + 1))
                is_rebased=0 is_bound=0
                grep -qx "$slot" <<<"$rebased" && is_rebased=1
                awk -v a="$slot" '$2 == a {found = 1} END {exit !found}' <<<"$binds" && is_bound=1
                if [[ $type == S_LAZY_SYMBOL_POINTERS ]]; then
                    ((is_rebased && is_bound)) || fail "$sect slot $slot: lazy pointer not both bound and rebased"
                elif ((slot == cache)); then
                    ((!is_rebased && !is_bound)) || fail "$sect slot $slot: the stub helper's cache is bound or rebased"
                else
                    ((is_rebased || is_bound)) || fail "$sect slot $slot: neither bound nor rebased"
                fi
            done
        done <<<"$sections"
        ((slots > 0)) || fail "no pointer slots found"
        echo "$slots pointer slots, each bound or rebased (but the stub helper's cache)"
        ;;
    i386-stubs)
        sections=$(i386_sections)
        rebased=$(i386_rebases "text abs32" __TEXT)
        operands=()
        read -r _ _ addr size offset _ < <(grep '^__TEXT __stubs ' <<<"$sections")
        for ((stub = 0; stub < size; stub += 6)); do
            (($(u8 $((offset + stub))) == 0xff && $(u8 $((offset + stub + 1))) == 0x25)) ||
                fail "the stub at $((addr + stub)) is not a jmp through an absolute address"
            operands+=($((addr + stub + 2)))
        done
        read -r _ _ addr _ offset _ < <(grep '^__TEXT __stub_helper ' <<<"$sections")
        (($(u8 "$offset") == 0x68 && $(u8 $((offset + 5))) == 0xff && $(u8 $((offset + 6))) == 0x25)) ||
            fail "the stub helper does not start by pushing and jumping through absolute addresses"
        operands+=($((addr + 1)) $((addr + 7)))
        ((${#operands[@]} > 2)) || fail "no stubs"
        for operand in "${operands[@]}"; do
            grep -qx "$operand" <<<"$rebased" || fail "the absolute operand at $operand is not rebased"
        done
        [[ $(wc -l <<<"$rebased") == "${#operands[@]}" ]] || fail "text rebases elsewhere than the stubs' operands"
        echo "${#operands[@]} absolute operands in the stubs and the stub helper, each rebased as text"
        ;;
    esac
}

case $check in
i386-*)
    i386_check
    ;;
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
