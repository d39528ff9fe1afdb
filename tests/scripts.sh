#!/usr/bin/env bash
# The developer scripts' command lines: what each says and how it exits,
# and the case counts scripts/test adds up, from small ctest logs.
#   scripts.sh SOURCE_DIR
set -uo pipefail
cd "$1"
status=0

# expect STATUS OUTPUT COMMAND...: the command exits with STATUS, and what
# it prints (both streams) holds the line OUTPUT.
expect() {
    local want=$1 line=$2
    shift 2
    local out got
    out=$("$@" 2>&1)
    got=$?
    if [[ $got -ne $want ]] || ! grep -qxF -- "$line" <<<"$out"; then
        echo "FAILED: $* exited $got (not $want) and printed:"
        echo "$out"
        echo "(wanted the line: $line)"
        status=1
    fi
}

# scripts/with-wine (where Wine is installed: scripts/test installs it),
# run in the background beside the checks below, since starting Wine takes
# most of this test's time; its failures are printed at the end.
wine_checks() {
    command -v wineserver >/dev/null || return 0
    # A Wine of its own leaves nothing behind in $TMPDIR, its server's
    # folder included.
    unset ZLV_WINE_PREFIX
    tmp=$(mktemp -d)
    if ! TMPDIR=$tmp scripts/with-wine true || [[ -n $(ls -A "$tmp") ]]; then
        echo "FAILED: scripts/with-wine left in its TMPDIR: $(ls -A "$tmp")"
        status=1
    fi
    # A prefix kept in ZLV_WINE_PREFIX: made by the first call, the same
    # one (a file left in it) running programs in the second, nothing left
    # in $TMPDIR by either; a folder holding something else is refused and
    # left as it was.
    mkdir "$tmp/tmp" "$tmp/other"
    touch "$tmp/other/file"
    with_kept() { ZLV_WINE_PREFIX=$tmp/$1 TMPDIR=$tmp/tmp scripts/with-wine "${@:2}"; }
    expect 0 '' with_kept prefix sh -c 'touch "$WINEPREFIX/drive_c/left"'
    expect 0 'reused' with_kept prefix sh -c 'test -e "$WINEPREFIX/drive_c/left" && wine cmd /c echo reused | tr -d "\r"'
    [[ -z $(ls -A "$tmp/tmp") ]] || { echo "FAILED: a kept prefix's calls left in TMPDIR: $(ls -A "$tmp/tmp")"; status=1; }
    expect 1 "scripts/with-wine: $tmp/other holds files but no prefix this script finished; remove it or name another" \
        with_kept other true
    [[ $(ls -A "$tmp/other") == file ]] || { echo "FAILED: scripts/with-wine changed a folder it refused"; status=1; }
    # No program a call starts holds the prefix's lock past the call: a
    # child left running in the background (as a Wine service may be) does
    # not keep the next call waiting. Wine's own programs are stubs here,
    # since the lock is the script's alone.
    mkdir "$tmp/bin"
    for tool in wineserver wineboot; do
        printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/$tool"
        chmod +x "$tmp/bin/$tool"
    done
    with_stubs() { PATH="$tmp/bin:$PATH" ZLV_WINE_PREFIX=$tmp/stubbed TMPDIR=$tmp/tmp timeout 60 scripts/with-wine "$@"; }
    expect 0 '' with_stubs sh -c 'sleep 300 </dev/null >/dev/null 2>&1 & echo $! >"$1"' sh "$tmp/child"
    expect 0 'next' with_stubs echo next
    kill "$(cat "$tmp/child")"
    rm -rf "$tmp"
    return $status
}
wine_log=$(mktemp)
wine_checks >"$wine_log" 2>&1 &
wine_pid=$!

expect 64 'scripts/fuzz: SECONDS is a whole number of seconds, not "abc"' scripts/fuzz abc
expect 64 'scripts/fuzz: SECONDS is a whole number of seconds, not "1.5"' scripts/fuzz 1.5
expect 64 'scripts/fuzz-macho: SECONDS is a whole number of seconds, not "abc"' scripts/fuzz-macho abc
expect 0 'usage: scripts/fuzz [SECONDS] [LIBFUZZER-OPTION...]' scripts/fuzz --help
expect 0 'usage: scripts/test' scripts/test --help
expect 64 'scripts/test: unknown argument "all" (scripts/test --help shows the usage)' scripts/test all
expect 64 'usage: scripts/count-cases LOG (a ctest LastTest.log)' scripts/count-cases
# Every workflow scripts/test runs is a workflow preset, whose steps it reads.
expect 0 'test shipped-lin' cmake -DWORKFLOW=shipped-lin -P cmake/WorkflowSteps.cmake
expect 1 '  no workflow preset "nope" in CMakePresets.json' cmake -DWORKFLOW=nope -P cmake/WorkflowSteps.cmake
workflows=$(scripts/test --help | sed -n 's/^ *[0-9]*\. workflow \([^:]*\):.*/\1/p')
[[ -n $workflows ]] || { echo "FAILED: scripts/test --help names no workflow"; status=1; }
for workflow in $workflows; do
    if ! steps=$(cmake -DWORKFLOW="$workflow" -P cmake/WorkflowSteps.cmake 2>&1) || ! grep -q '^test ' <<<"$steps"; then
        echo "FAILED: scripts/test runs the workflow $workflow, which has no tests in CMakePresets.json: $steps"
        status=1
    fi
done
expect 0 'usage: scripts/package [--build-root DIR] [--out DIR]' scripts/package --help
expect 64 'scripts/package: unknown argument "all" (scripts/package --help shows the usage)' scripts/package all
expect 64 'scripts/package: --out needs a folder (scripts/package --help shows the usage)' scripts/package --out
expect 64 'usage: scripts/write-zip ARCHIVE NAME=FILE...' scripts/write-zip
# A date no zip holds is one line and status 64, and leaves nothing.
scratch=$(mktemp -d)
expect 64 'write-zip: SOURCE_DATE_EPOCH is no whole number of seconds: "soon"' env SOURCE_DATE_EPOCH=soon scripts/write-zip "$scratch/x.zip" a=README.md
expect 64 'write-zip: SOURCE_DATE_EPOCH is no whole number of seconds: "1e20"' env SOURCE_DATE_EPOCH=1e20 scripts/write-zip "$scratch/x.zip" a=README.md
expect 64 'write-zip: SOURCE_DATE_EPOCH is no whole number of seconds: "١٢٣"' env SOURCE_DATE_EPOCH=١٢٣ scripts/write-zip "$scratch/x.zip" a=README.md
expect 64 'write-zip: SOURCE_DATE_EPOCH 4354819200 lies past 2107, the last year a zip date holds' env SOURCE_DATE_EPOCH=4354819200 scripts/write-zip "$scratch/x.zip" a=README.md
expect 64 'write-zip: SOURCE_DATE_EPOCH 100000000000000000000 lies past 2107, the last year a zip date holds' env SOURCE_DATE_EPOCH=100000000000000000000 scripts/write-zip "$scratch/x.zip" a=README.md
[[ -z $(ls -A "$scratch") ]] || { echo "FAILED: write-zip left $(ls -A "$scratch")"; status=1; }
# An archive that is no regular file is never replaced (a device is not
# tried here: a write-zip that replaced it would replace the system's).
mkfifo "$scratch/fifo.zip"
ln -s /dev/null "$scratch/null.zip"
expect 1 "write-zip: $scratch/fifo.zip is no regular file (a device, a FIFO, a folder or a link): not replaced" env SOURCE_DATE_EPOCH=0 scripts/write-zip "$scratch/fifo.zip" a=README.md
expect 1 "write-zip: $scratch/null.zip is no regular file (a device, a FIFO, a folder or a link): not replaced" env SOURCE_DATE_EPOCH=0 scripts/write-zip "$scratch/null.zip" a=README.md
[[ -p $scratch/fifo.zip && -L $scratch/null.zip && $(ls -A "$scratch" | wc -l) -eq 2 ]] || { echo "FAILED: write-zip replaced an archive that is no regular file"; status=1; }
rm -rf "$scratch"
expect 1 'write-zip: "/etc/passwd" is no NAME=FILE with a relative NAME' env SOURCE_DATE_EPOCH=0 scripts/write-zip x.zip /etc/passwd
# The archive is never one of the files put in it, nor a FIFO waited on.
scratch=$(mktemp -d)
echo text >"$scratch/in"
mkfifo "$scratch/fifo"
expect 1 "write-zip: $scratch/in is the archive itself" env SOURCE_DATE_EPOCH=0 scripts/write-zip "$scratch/in" Zelvane/in="$scratch/in"
expect 1 "write-zip: $scratch/fifo is no regular file" env SOURCE_DATE_EPOCH=0 scripts/write-zip "$scratch/out.zip" Zelvane/in="$scratch/fifo"
[[ $(cat "$scratch/in") == text && ! -e $scratch/out.zip ]] || { echo "FAILED: write-zip touched its input or left an archive"; status=1; }
# Text files go in with CR LF line ends, each line once; others as they are.
printf 'one\ntwo\r\nthree\n' >"$scratch/text"
printf 'one\ntwo\n' >"$scratch/data"
if SOURCE_DATE_EPOCH=0 scripts/write-zip "$scratch/text.zip" Zelvane/README.txt="$scratch/text" \
    Zelvane/Zelvane.ini="$scratch/text" Zelvane/64/lin.xpl="$scratch/data"; then
    for name in Zelvane/README.txt Zelvane/Zelvane.ini; do
        # "one\r\ntwo\r\nthree\r\n"
        [[ $(unzip -p "$scratch/text.zip" "$name" | od -An -tx1 | tr -d ' \n') == 6f6e650d0a74776f0d0a74687265650d0a ]] ||
            { echo "FAILED: write-zip did not give $name CR LF line ends"; status=1; }
    done
    unzip -p "$scratch/text.zip" Zelvane/64/lin.xpl | cmp -s - "$scratch/data" ||
        { echo "FAILED: write-zip changed a file that is no text"; status=1; }
else
    echo "FAILED: write-zip could not write $scratch/text.zip"
    status=1
fi
# The tar.gz: the same refusals, and the same bytes from files of other
# dates, with fixed owners, modes and dates.
expect 64 'usage: scripts/write-tar ARCHIVE NAME=FILE...' scripts/write-tar
expect 1 'write-tar: SOURCE_DATE_EPOCH is no whole number of seconds: "soon"' env SOURCE_DATE_EPOCH=soon scripts/write-tar x.tar.gz a=README.md
expect 1 "write-tar: $scratch/in is the archive itself" env SOURCE_DATE_EPOCH=0 scripts/write-tar "$scratch/in" Zelvane-tools/in="$scratch/in"
expect 1 "write-tar: $scratch/fifo is no regular file" env SOURCE_DATE_EPOCH=0 scripts/write-tar "$scratch/out.tar.gz" Zelvane-tools/in="$scratch/fifo"
[[ $(cat "$scratch/in") == text && ! -e $scratch/out.tar.gz ]] || { echo "FAILED: write-tar touched its input or left an archive"; status=1; }
chmod 0700 "$scratch/data"
touch -d @1000 "$scratch/data"
SOURCE_DATE_EPOCH=86400 scripts/write-tar "$scratch/a.tar.gz" Zelvane-tools/zelvane-sim="$scratch/data" Zelvane-tools/Zelvane.ini="$scratch/text"
touch -d @2000 "$scratch/data"
chmod 0755 "$scratch/data"
SOURCE_DATE_EPOCH=86400 scripts/write-tar "$scratch/b.tar.gz" Zelvane-tools/zelvane-sim="$scratch/data" Zelvane-tools/Zelvane.ini="$scratch/text"
cmp -s "$scratch/a.tar.gz" "$scratch/b.tar.gz" || { echo "FAILED: write-tar gave other bytes for files of another date"; status=1; }
listing=$(TZ=UTC tar -tvzf "$scratch/a.tar.gz" | awk '{print $1, $2, $4, $5, $6}')
[[ $listing == "drwxr-xr-x 0/0 1970-01-02 00:00 Zelvane-tools/
-rw-r--r-- 0/0 1970-01-02 00:00 Zelvane-tools/Zelvane.ini
-rwxr-xr-x 0/0 1970-01-02 00:00 Zelvane-tools/zelvane-sim" ]] || { echo "FAILED: write-tar lists:"; echo "$listing"; status=1; }
tar -xOzf "$scratch/a.tar.gz" Zelvane-tools/Zelvane.ini | cmp -s - "$scratch/text" ||
    { echo "FAILED: write-tar changed a file"; status=1; }
rm -rf "$scratch"
# --help on every script prints its usage, names the script, exits 0 and
# builds, installs or runs nothing: cmake, ninja, apt-get, npm, wine and
# the test programs are stubs here that leave a mark when called.
scratch=$(mktemp -d)
mkdir "$scratch/bin"
for tool in cmake ctest ninja apt-get npm sudo wine wineserver; do
    printf '#!/bin/sh\ntouch "%s/called-%s"\nexit 99\n' "$scratch" "$tool" >"$scratch/bin/$tool"
    chmod +x "$scratch/bin/$tool"
done
for script in scripts/*; do
    out=$(PATH="$scratch/bin:$PATH" "$script" --help 2>&1)
    got=$?
    if [[ $got -ne 0 ]] || ! grep -q "usage:.*$script\|^ *$script " <<<"$out"; then
        echo "FAILED: $script --help exited $got and printed:"
        echo "$out"
        status=1
    fi
done
if compgen -G "$scratch/called-*" >/dev/null; then
    echo "FAILED: --help on a script ran: $(cd "$scratch" && ls called-*)"
    status=1
fi
rm -rf "$scratch"

# Whole programs under Wine: 15 + 7 + 4 cases passed; 3 cases failed, one
# program failed with every case passed, one crashed before its summary.
expect 0 '26 5' scripts/count-cases tests/data/ctest-logs/whole-programs.log
# One case a ctest test: a pass, a skip (neither), a failure, and a
# script's check with no cases of its own.
expect 0 '2 1' scripts/count-cases tests/data/ctest-logs/one-case-a-test.log

wait "$wine_pid" || status=1
cat "$wine_log"
rm -f "$wine_log"
exit $status
