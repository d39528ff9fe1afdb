#!/usr/bin/env bash
# zlv-mend-macho's command line on the linker's own file: it replaces
# nothing that is not its output, a regular file or none. An output that
# is a FIFO or a link is refused in one line (status 74) and left as it
# was; its temporary file is a fresh one (a file or link already beside
# the output under any name stays as it was), and an input named like
# that temporary file is read, never written.
#   mend_command_line.sh ZLV-MEND-MACHO LINKED-FILE
set -uo pipefail
mend=$1 linked=$2
status=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAILED: $*"
    status=1
}
sum() { sha256sum "$1" | cut -d' ' -f1; }

# expect STATUS LINE ARGS...: the mender exits with STATUS and its
# standard error is the one line LINE (nothing when LINE is empty).
expect() {
    local want=$1 line=$2
    shift 2
    local err got
    err=$("$mend" "$@" 2>&1 >/dev/null)
    got=$?
    if [[ $got -ne $want || $err != "$line" ]]; then
        fail "zlv-mend-macho $* exited $got (not $want) and said: $err (wanted: $line)"
    fi
}

cp "$linked" "$scratch/in.xpl"
echo precious >"$scratch/precious"
before=$(sum "$scratch/in.xpl")

mkfifo "$scratch/fifo.xpl"
expect 74 "zlv-mend-macho: $scratch/fifo.xpl: is not a regular file (a device, a FIFO, a folder or a link): not replaced" \
    "$scratch/in.xpl" "$scratch/fifo.xpl"
[[ -p $scratch/fifo.xpl ]] || fail "the FIFO was replaced"

ln -s "$scratch/precious" "$scratch/link.xpl"
expect 74 "zlv-mend-macho: $scratch/link.xpl: is not a regular file (a device, a FIFO, a folder or a link): not replaced" \
    "$scratch/in.xpl" "$scratch/link.xpl"
[[ -L $scratch/link.xpl && $(cat "$scratch/precious") == precious ]] || fail "the link or its file was replaced"

# A hard link to another file where the old temporary name was.
ln "$scratch/precious" "$scratch/out.xpl.mending"
"$mend" "$scratch/in.xpl" "$scratch/out.xpl" >/dev/null || fail "mending to out.xpl failed"
[[ $(cat "$scratch/precious") == precious ]] || fail "a hard link beside the output was written through"
[[ -f $scratch/out.xpl && ! -L $scratch/out.xpl ]] || fail "no out.xpl"

# The input named as the output's temporary file was.
cp "$linked" "$scratch/x.xpl.mending"
"$mend" "$scratch/x.xpl.mending" "$scratch/x.xpl" >/dev/null || fail "mending x.xpl.mending to x.xpl failed"
[[ $(sum "$scratch/x.xpl.mending") == "$before" ]] || fail "the input named x.xpl.mending was written"
cmp -s "$scratch/x.xpl" "$scratch/out.xpl" || fail "x.xpl is not the mended file"

[[ $(sum "$scratch/in.xpl") == "$before" ]] || fail "the input was changed"
# Nothing left but what the cases made.
left=$(cd "$scratch" && ls -A | sort | tr '\n' ' ')
[[ $left == "fifo.xpl in.xpl link.xpl out.xpl out.xpl.mending precious x.xpl x.xpl.mending " ]] ||
    fail "files left: $left"
exit $status
