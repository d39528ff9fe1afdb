#!/usr/bin/env bash
# Reads a shipped plug-in file for what must not be in it, or must not be
# asked of the pilot's machine:
#   check_shipped_file.sh paths FILE FOLDER...
#       none of the folders' paths (the source tree, the build folder)
#       appears anywhere in the file's bytes
#   check_shipped_file.sh stripped FILE
#       no symbol table beyond what loading needs, no debug information:
#       ELF and PE have no .symtab or COFF symbols and no debug sections;
#       Mach-O (every slice) has no debug map (stabs) and no __DWARF
#   check_shipped_file.sh sdk FILE TABLE [MINIMUM]
#       lists each SDK function the file imports with the SDK version that
#       introduced it, from TABLE (sim/SdkVersions.def), and the newest of
#       them, the file's minimum; fails on an import TABLE lacks, and when
#       MINIMUM ("2.1") is given and is not that minimum
#   check_shipped_file.sh glibc FILE
#       an ELF whose every versioned C library name is from glibc 2.17 or
#       older, and which needs no library beyond libc, libpthread, libdl
#       and libm
#   check_shipped_file.sh glibc-program FILE
#       the same of a program, which may also need glibc's own loader,
#       ld-linux-x86-64.so.2 (for its thread-local storage)
# The tools are OBJDUMP (binutils', for ELF and PE) and LLVM_OBJDUMP,
# LLVM_NM and LLVM_LIPO (for Mach-O) from the environment, else Debian's names.
set -euo pipefail

check=$1 file=$2
shift 2
objdump=${OBJDUMP:-objdump}
llvm_objdump=${LLVM_OBJDUMP:-llvm-objdump-14}
llvm_nm=${LLVM_NM:-llvm-nm-14}
llvm_lipo=${LLVM_LIPO:-llvm-lipo-14}
readonly NEWEST_GLIBC=2.17

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[[ -f $file ]] || { echo "FAIL: no file $file"; exit 1; }

# ELF, PE or Mach-O, by the first bytes.
kind() {
    case $(od -An -tx1 -N4 "$file" | tr -d ' \n') in
    7f454c46) echo elf ;;
    4d5a*) echo pe ;;
    cafebabe | cffaedfe | cefaedfe) echo macho ;;
    *) echo unknown ;;
    esac
}

case $check in
paths)
    (($#)) || { echo "FAIL: no folder named to look for" >&2; exit 2; }
    for folder in "$@"; do
        folder=${folder%/}
        # The folder as the tools wrote it, and as Wine or Windows would.
        for form in "$folder" "Z:$folder" "${folder//\//\\}"; do
            if count=$(grep -c -a -F -- "$form" "$file"); then
                fail "$file holds \"$form\" ($count lines)"
            fi
        done
    done
    ((failures)) || echo "$(basename "$file"): none of $* in its $(stat -c %s "$file") bytes"
    ;;
stripped)
    case $(kind) in
    elf | pe)
        sections=$("$objdump" -h "$file" | awk '$1 ~ /^[0-9]+$/ {print $2}')
        if grep -E '^(\.debug|\.zdebug|\.stab|\.symtab$)' <<<"$sections"; then
            fail "$file carries symbol or debug sections"
        fi
        symbols=$("$objdump" -t "$file" 2>&1 | awk '/^SYMBOL TABLE:/ {table = 1; next} table && NF && !/^no symbols$/' || true)
        [[ -z $symbols ]] || fail "$file has a symbol table: $(head -3 <<<"$symbols")"
        ;;
    macho)
        archs=$("$llvm_lipo" -archs "$file")
        [[ -n $archs ]] || fail "$file: no architecture"
        for arch in $archs; do
            stabs=$("$llvm_nm" --arch="$arch" -a "$file" | awk '$2 == "-"' || true)
            [[ -z $stabs ]] || fail "$arch: a debug map: $(head -3 <<<"$stabs")"
            if "$llvm_objdump" --macho --arch="$arch" --private-headers "$file" | grep -q 'segname __DWARF'; then
                fail "$arch: a __DWARF segment"
            fi
        done
        ;;
    *) fail "$file is no ELF, PE or Mach-O file" ;;
    esac
    ((failures)) || echo "$(basename "$file"): no debug information, no symbol table beyond what loading needs"
    ;;
sdk)
    table=${1:?the table of SDK versions}
    expected=${2:-}
    case $(kind) in
    elf) imports=$("$objdump" -T "$file" | awk '/\*UND\*/ {print $NF}') ;;
    pe) imports=$("$objdump" -p "$file" |
        awk '/DLL Name:/ {in_xplm = ($3 == "XPLM_64.dll"); next} in_xplm && NF == 3 && $3 ~ /^XPLM/ {print $3}') ;;
    macho)
        imports=$(for arch in $("$llvm_lipo" -archs "$file"); do
            "$llvm_nm" --arch="$arch" -u "$file" | awk '{print $NF}' | sed 's/^_//'
        done) ;;
    *) fail "$file is no ELF, PE or Mach-O file"; imports= ;;
    esac
    imports=$(grep '^XPLM' <<<"$imports" | sort -u || true)
    [[ -n $imports ]] || fail "$file imports no SDK function"
    newest=0
    while read -r name; do
        [[ -n $name ]] || continue
        version=$(sed -n "s/^ZLV_SDK_CALL($name, *\([0-9]*\))$/\1/p" "$table")
        if [[ -z $version ]]; then
            fail "$file imports $name, which $table does not list"
            continue
        fi
        printf '%s: %s SDK %d.%d\n' "$(basename "$file")" "$name" $((version / 100)) $((version / 10 % 10))
        ((version > newest)) && newest=$version
    done <<<"$imports"
    minimum="$((newest / 100)).$((newest / 10 % 10))"
    echo "$(basename "$file"): needs SDK $minimum at least"
    [[ -z $expected || $expected == "$minimum" ]] || fail "$file needs SDK $minimum, not $expected"
    ;;
glibc | glibc-program)
    [[ $(kind) == elf ]] || { echo "FAIL: $file is no ELF file"; exit 1; }
    newest=$("$objdump" -T "$file" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/^GLIBC_//' | sort -u -V | tail -n1)
    [[ -n $newest ]] || fail "$file names no glibc version at all"
    if [[ -n $newest && $(printf '%s\n' "$newest" "$NEWEST_GLIBC" | sort -V | tail -n1) != "$NEWEST_GLIBC" ]]; then
        fail "$file needs glibc $newest, past $NEWEST_GLIBC:"$'\n'"$("$objdump" -T "$file" | grep "GLIBC_$newest")"
    fi
    needed=$("$objdump" -p "$file" | awk '$1 == "NEEDED" {print $2}')
    while read -r library; do
        case $library in
        libc.so.6 | libpthread.so.0 | libdl.so.2 | libm.so.6) ;;
        ld-linux-x86-64.so.2) [[ $check == glibc-program ]] || fail "$file needs $library" ;;
        *) fail "$file needs $library" ;;
        esac
    done <<<"$needed"
    ((failures)) || echo "$(basename "$file"): newest glibc asked for $newest; needs $(tr '\n' ' ' <<<"$needed")"
    ;;
*)
    echo "unknown check \"$check\"" >&2
    exit 2
    ;;
esac

((failures == 0))
