#!/bin/sh
# Fails when the folders under src include each other in a cycle: folders depend downwards only, so
# an include that reaches back up to a folder above is a fault. A folder is the first path component
# below src; the files at src's top (main.cpp) stand above every folder.
# Usage: check_include_cycles.sh [SRC_DIR]
set -eu
cd "${1:-"$(dirname "$0")/../src"}"

# "from to file" for every include of another folder's header.
includes=$(grep -rEo --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' . |
    sed -nE 's#^\./(([^/:]+)/[^:]*):.*"([^"/]+)/$#\2 \3 \1#p' | awk '$1 != $2' | sort -u)

# An edge lies on a cycle when its target reaches its source again; each such edge is named with
# the files that make it.
printf '%s\n' "$includes" | awk '
    NF == 3 { edge[$1 SUBSEP $2] = 1; node[$1]; node[$2]; files[$1 SUBSEP $2] = files[$1 SUBSEP $2] "\n    " $3
              count[$1 SUBSEP $2]++ }
    END {
        for (e in edge) reach[e] = 1
        for (k in node) for (i in node) if ((i SUBSEP k) in reach) for (j in node)
            if ((k SUBSEP j) in reach) reach[i SUBSEP j] = 1
        bad = 0
        for (e in edge) {
            split(e, p, SUBSEP)
            if ((p[2] SUBSEP p[1]) in reach) {
                print "Folder include cycle: " p[1] " -> " p[2] " (" count[e] " files):" files[e]
                bad = 1
            }
        }
        exit bad
    }'
