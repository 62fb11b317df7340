#!/bin/sh
# Formats the C and C++ sources with clang-format 14 and the tree's
# .clang-format files (Widgets/ and tests/Widgets/ have their own).
#   tools/format.sh              formats every source of the checkout in place
#   tools/format.sh FILE...      formats these files
#   tools/format.sh --check      changes nothing; lists the files it would
#                                change and exits 1 when there are any
set -eu
cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$CLANG_FORMAT" >/dev/null 2>&1; then
    echo "format: $CLANG_FORMAT is missing (tools/install-deps.sh installs it)" >&2
    exit 2
fi

CHECK=0
if [ "${1:-}" = "--check" ]; then
    CHECK=1
    shift
fi

# Tracked and new (not ignored) sources; without git, every source below
# the checkout but the build trees.
list_sources() {
    if [ "$#" -gt 0 ]; then
        printf '%s\n' "$@"
    elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h' '*.hpp' |
            while IFS= read -r f; do [ -f "$f" ] && printf '%s\n' "$f"; done
    else
        find . -path './build*' -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
            -print | sed 's|^\./||'
    fi
}

JOBS=$(nproc 2>/dev/null || echo 2)
if [ "$CHECK" = 1 ]; then
    # clang-format names each file it would change in its warnings.
    bad=$(list_sources "$@" | tr '\n' '\0' |
        xargs -0 -r -n 50 -P "$JOBS" "$CLANG_FORMAT" --dry-run --Werror -style=file 2>&1 |
        sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
    if [ -n "$bad" ]; then
        echo "format: these files are not formatted (tools/format.sh formats them):" >&2
        printf '%s\n' "$bad" | sed 's/^/  /' >&2
        exit 1
    fi
    exit 0
fi
list_sources "$@" | tr '\n' '\0' | xargs -0 -r -n 50 -P "$JOBS" "$CLANG_FORMAT" -i -style=file
