#!/usr/bin/env bash
# The developers' guide holds to the tree: every command it shows names
# presets CMakePresets.json has, scripts and programs that exist, options
# their help (or their source) knows, environment variables the tree reads
# and test filters that select tests; every path it names in backquotes
# exists, and every link it makes reaches a file and a heading there.
# Commands that only print (a --help, the preset list, ctest -N) are run.
#   check_developing.sh SOURCE_DIR BUILD_DIR [DOCUMENT]
set -uo pipefail
source_dir=$(cd "$1" && pwd) || exit 2
build_dir=$(cd "$2" && pwd) || exit 2
# ctest writes its log into the folder it runs in even when it only lists,
# and the suite's own run in the build folder reads that log for its count
# while this test runs: the listings run on a copy of the build's test
# files (which name the programs by their full paths).
listing_dir=$(mktemp -d "${TMPDIR:-/tmp}/zlv-developing-XXXXXX") || exit 2
trap 'rm -rf "$listing_dir"' EXIT
(cd "$build_dir" && find . -name CTestTestfile.cmake -exec cp --parents {} "$listing_dir" \;) || exit 2
doc=${3:-docs/developing.md}
cd "$source_dir" || exit 2
[[ -f $doc ]] || { echo "FAILED: no $doc"; exit 1; }
status=0
fail() {
    echo "FAILED: $doc: $*"
    status=1
}

# The presets of each kind, and the labels the tests carry.
presets() {
    cmake --list-presets="$1" 2>/dev/null | sed -n 's/^  "\([^"]*\)".*/\1/p'
}
configure_presets=$(presets configure)
build_presets=$(presets build)
test_presets=$(presets test)
workflow_presets=$(presets workflow)
[[ -n $configure_presets && -n $test_presets && -n $workflow_presets ]] ||
    fail "cmake --list-presets=all lists no presets"
labels=$(grep -rho "LABELS [a-z]*" tests/CMakeLists.txt tests/modes | cut -d' ' -f2 | sort -u)
is_in() { grep -qxF -- "$1" <<<"$2"; }

# The build folders the guide may name: a configure preset's, or one a
# script or the Zig toolchain writes.
build_folder_ok() {
    is_in "$1" "$configure_presets" || is_in "$1" "$(printf '%s\n' logs package reproduce wine zig-cache)"
}

# A program the guide runs from a build folder, as this build makes it
# (the same sources), when this build makes it; empty otherwise.
built_program() {
    local name=${1##*/}
    [[ -x $build_dir/bin/$name ]] && echo "$build_dir/bin/$name"
}

# check_options COMMAND-WORDS...: each --option (its value cut off) is one
# the program knows: in its --help where it has one, else in its source.
check_options() {
    local program=$1 help="" word
    shift
    if [[ $program == scripts/* ]] && grep -q -- '--help)' "$program"; then
        help=$("$program" --help 2>&1) || fail "$program --help fails: $help"
    elif [[ $program == scripts/* ]]; then
        help=$(cat "$program")
    elif [[ -n $(built_program "$program") ]] && [[ ${program##*/} != test_* ]]; then
        # A subcommand's options are in its own help.
        if [[ ${1:-} =~ ^[a-z]+$ ]]; then
            help=$("$(built_program "$program")" "$1" --help 2>&1)
        else
            help=$("$(built_program "$program")" --help 2>&1)
        fi
    else
        # A program this build does not make: its options in the sources.
        help=$(grep -rhoE -- '"--[a-z][a-z-]*' bench tools tests sim 2>/dev/null | tr -d '"')
    fi
    for word in "$@"; do
        # A script's word operand (a group, say) is one it names.
        if [[ $program == scripts/* && $word =~ ^[a-z][a-z0-9-]*$ ]]; then
            grep -qw -- "$word" <<<"$help" || grep -qw -- "$word" "$program" || fail "$program takes no $word"
        fi
        [[ $word == --* && $word != --help ]] || continue
        word=${word%%=*}
        [[ $word == --gtest_* || $word == --benchmark_* && $program == scripts/bench ]] && continue
        grep -qF -- "$word" <<<"$help" || fail "$program has no option $word"
    done
}

# A GoogleTest filter selects at least one test of the program.
check_gtest_filter() {
    local program=$1 filter=$2 listed
    program=$(built_program "$program") || return 0
    listed=$("$program" --gtest_list_tests "--gtest_filter=$filter" 2>&1 | grep -c '^  ')
    ((listed > 0)) || fail "${program##*/} --gtest_filter=$filter selects no test"
}

# check_command WORDS...: one command line of the guide, split into words
# as the shell would (quotes removed).
check_command() {
    local word
    # Leading VAR=value: a variable the tree reads.
    while [[ $# -gt 0 && $1 =~ ^([A-Z_][A-Z0-9_]*)= ]]; do
        grep -rqF -- "${BASH_REMATCH[1]}" tests sim tools bench scripts CMakeLists.txt CMakePresets.json ||
            fail "nothing in the tree reads ${BASH_REMATCH[1]}"
        shift
    done
    (($# > 0)) || return 0
    local program=$1
    case $program in
    scripts/with-wine)
        [[ -x $program ]] || fail "no script $program"
        shift
        check_command "$@"
        return
        ;;
    scripts/*)
        [[ -x $program ]] || { fail "no script $program"; return; }
        check_options "$@"
        [[ $* == "$program --help" ]] && { "$@" >/dev/null 2>&1 || fail "$* fails"; }
        ;;
    cmake)
        local kind=configure preset=""
        for word in "$@"; do
            case $word in --build) kind=build ;; --workflow) kind=workflow ;; esac
        done
        for ((i = 2; i <= $#; i++)); do
            [[ ${!i} == --preset ]] && { j=$((i + 1)); preset=${!j}; }
        done
        if [[ $* == "cmake --list-presets=all" ]]; then
            cmake --list-presets=all >/dev/null 2>&1 || fail "$* fails"
        elif [[ -z $preset ]]; then
            fail "a cmake command with no preset: $*"
        else
            local known=${kind}_presets
            is_in "$preset" "${!known}" || fail "no $kind preset \"$preset\" in CMakePresets.json: $*"
        fi
        ;;
    ctest)
        local dir="" label="" preset="" listing=0
        for ((i = 2; i <= $#; i++)); do
            j=$((i + 1))
            case ${!i} in
            --preset) preset=${!j} ;;
            --test-dir) dir=${!j} ;;
            -L) label=${!j} ;;
            -N) listing=1 ;;
            esac
        done
        [[ -z $preset ]] || is_in "$preset" "$test_presets" || fail "no test preset \"$preset\": $*"
        if [[ -n $dir ]]; then
            [[ $dir == build/* ]] && build_folder_ok "${dir#build/}" || fail "no build folder $dir: $*"
        fi
        if [[ -n $label ]]; then
            local bare=${label#^}
            bare=${bare%\$}
            is_in "$bare" "$labels" || fail "no test carries the label \"$bare\": $*"
        fi
        # A listing runs, on this build.
        if ((listing)) && [[ -n $label ]]; then
            ctest --test-dir "$listing_dir" -N -L "$label" 2>&1 | grep -q 'Total Tests: [1-9]' ||
                fail "ctest -N -L $label lists no test in this build"
        elif ((listing)); then
            ctest --test-dir "$listing_dir" -N 2>&1 | grep -q 'Total Tests: [1-9]' || fail "ctest -N lists no test"
        fi
        ;;
    build/*/bin/*)
        local folder=${program#build/}
        folder=${folder%%/*}
        build_folder_ok "$folder" || fail "no preset builds $program"
        local name=${program##*/}
        grep -rqE "(add_executable|zlv_test)\($name( |\)|$)" --include=CMakeLists.txt --include='*.cmake' . ||
            fail "no target makes $name: $*"
        check_options "$@"
        for word in "$@"; do
            [[ $word == --gtest_filter=* ]] && check_gtest_filter "$program" "${word#--gtest_filter=}"
        done
        ;;
    clang-format-14)
        for word in "${@:2}"; do
            [[ $word == -* ]] && continue
            compgen -G "$word" >/dev/null || fail "no file $word: $*"
        done
        ;;
    *) fail "a command this check does not know how to check: $*" ;;
    esac
}

# check_zlv_test NAME SOURCES... [LIBS ...]: as zlv_test takes it.
check_zlv_test() {
    local word keywords in_libs=0
    keywords=$(sed -n 's/.*cmake_parse_arguments(T "\([^"]*\)" "" "\([^"]*\)".*/\1;\2/p' tests/modes/suite.cmake | tr ';' '\n')
    grep -q "^function(zlv_test " tests/modes/suite.cmake || fail "tests/modes/suite.cmake has no zlv_test()"
    for word in "${@:2}"; do
        if [[ $word =~ ^[A-Z_]+$ ]]; then
            is_in "$word" "$keywords" || fail "zlv_test() takes no $word"
            [[ $word == LIBS ]] && in_libs=1 || in_libs=0
        elif ((in_libs)); then
            grep -rqE "add_library\($word " --include=CMakeLists.txt --include='*.cmake' . ||
                fail "no library $word for zlv_test()"
        fi
    done
}

# check_line LINE: the commands of one line, which may chain them with &&
# or |, each split into words as the shell would (quotes removed).
check_line() {
    local part words
    while IFS= read -r part; do
        eval "words=($part)" 2>/dev/null || { fail "cannot split the command: $part"; continue; }
        check_command "${words[@]}"
    done < <(sed -e 's/ && /\n/g' -e 's/ | /\n/g' <<<"$1")
}

# The indented code blocks: four spaces after a blank line, and the lines
# that follow them.
in_code=0 previous_blank=1
while IFS= read -r line; do
    if [[ $line == "    "* ]] && ((in_code || previous_blank)); then
        in_code=1
        command=${line#    }
        command=${command%%#*}
        # A line of tests/CMakeLists.txt: the function and its keywords are
        # there, and the libraries are targets of the tree.
        if [[ $command =~ ^zlv_test\((.*)\)$ ]]; then
            check_zlv_test ${BASH_REMATCH[1]}
            commands=$((${commands:-0} + 1))
            continue
        fi
        check_line "$command"
        commands=$((${commands:-0} + 1))
    else
        in_code=0
    fi
    [[ -z $line ]] && previous_blank=1 || previous_blank=0
done <"$doc"
((${commands:-0} > 0)) || fail "no commands found (indented code blocks)"

# Commands in backquotes in the text, but for those with a placeholder in
# capitals (DIR, SECONDS, ...).
while IFS= read -r command; do
    [[ $command =~ [[:space:]][A-Z]{3,}([[:space:]]|$) ]] && continue
    check_line "$command"
done < <(grep -o '`[^`]*`' "$doc" | tr -d '`' | grep -E '^(scripts/[a-z-]+|cmake|ctest|build/[^/ ]+/bin/[^ ]+) ' | sort -u)

# Every path in backquotes exists in the tree (a * is a pattern that must
# match), but for a path under build/, which must be in a folder a preset
# or a script makes, and one in the installed Zelvane/ folder.
while IFS= read -r path; do
    path=${path%%[ (]*}
    if [[ $path == build/* ]]; then
        [[ $path == build/ || $path == *'$'* || $path == build/PRESET* ]] && continue
        folder=${path#build/}
        folder=${folder%%/*}
        build_folder_ok "$folder" || fail "no preset or script makes $path"
    elif [[ $path == Zelvane/* ]]; then
        continue # the folder the archive and the install make
    else
        [[ $path == *'$'* || $path == *PRESET* || $path == *NAME* || $path == *WORKFLOW* || $path == *VERSION* || $path == *DIR* ]] && continue
        compgen -G "$path" >/dev/null || fail "no file $path"
    fi
done < <(grep -o '`[^`]*`' "$doc" | tr -d '`' |
    grep -E '^(\.?[A-Za-z0-9_-]+/[^ ]*|[A-Za-z0-9_.-]+\.(md|json|def|cmake|sh)|CMakeLists\.txt)$' |
    grep -vE '^#include|^"' | sort -u)

# Environment variables and C++ names in backquotes are the tree's.
while IFS= read -r name; do
    grep -rqF -- "$name" tests sim tools bench scripts setup shell items cmake CMakeLists.txt CMakePresets.json ||
        fail "nothing in the tree names $name"
done < <(grep -oE '`-?D?ZLV_[A-Z0-9_]+' "$doc" | sed 's/^`-\?D\?//' | sort -u)
while IFS= read -r name; do
    { grep -rqE -- "\\b${name%%::*}\\b" tests sim tools buildtools && grep -rqE -- "\\b${name##*::}\\b" tests sim tools buildtools; } ||
        fail "no $name in the sources"
done < <(grep -oE '`[A-Za-z_]+::[A-Za-z_]+(\(\))?`' "$doc" | tr -d '`' | sed 's/()$//' | sort -u)

# Every link to a document of ours reaches it, and its heading.
anchor() {
    sed -n 's/^#\+ //p' "$1" | tr 'A-Z' 'a-z' | sed -e 's/[^a-z0-9 -]//g' -e 's/ /-/g'
}
while IFS= read -r link; do
    target=${link%%#*}
    file=$(dirname "$doc")/$target
    [[ -n $target ]] || file=$doc
    [[ -f $file ]] || { fail "a link to $target, which is not there"; continue; }
    if [[ $link == *'#'* ]]; then
        is_in "${link#*#}" "$(anchor "$file")" || fail "a link to $link, which has no such heading"
    fi
done < <(grep -oE '\]\([^):]+\)' "$doc" | sed -e 's/^](//' -e 's/)$//' | sort -u)

exit $status
