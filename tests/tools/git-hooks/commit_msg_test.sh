#!/bin/sh
# The commit-message hook against messages it must take and refuse.
set -u
hook=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
long=$(printf 'x%.0s' $(seq 73))
fails=0
# expect (0 takes, 1 refuses), name, message
check() {
    printf '%b' "$3" > "$dir/msg"
    sh "$hook" "$dir/msg" >"$dir/out" 2>&1
    rc=$?
    if [ "$rc" != "$1" ]; then
        echo "FAIL $2: exit $rc, expected $1"; cat "$dir/out"; fails=$((fails + 1))
    fi
    # The hook only reads: the message is kept as it was.
    if [ "$(cat "$dir/msg")" != "$(printf '%b' "$3")" ]; then
        echo "FAIL $2: the message was changed"; fails=$((fails + 1))
    fi
}
check 0 "subject only" "Fix the rate check\n"
check 0 "subject, blank, body" "Fix the rate check\n\nThe body says why.\n"
check 0 "72 characters" "$(printf 'y%.0s' $(seq 72))\n"
check 0 "72 characters, not bytes" "$(printf 'é%.0s' $(seq 72))\n"
check 0 "comments and the verbose diff are no lines" "Subject\n# comment\n\nBody\n# ------------------------ >8 ------------------------\n$long\n"
check 1 "73 characters" "$long\n"
check 1 "body straight after the subject" "Subject\nBody\n"
[ "$fails" = 0 ] && echo "commit-msg: all cases pass"
exit $((fails != 0))
