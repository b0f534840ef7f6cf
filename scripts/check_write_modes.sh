#!/bin/sh
# Fails when code outside src/files names the mode that opens a device or a stream for writing:
# the objects' symbols (check_by_name_writes.sh) show that a QFile or a stream buffer is opened,
# not in what mode, and a file opened for writing by its name may be a link another user laid.
# Each statement is judged whole, comments and string literals left out and its spaces and line
# breaks with them, so a call split over lines is one call and a second write on a line with an
# allowed one is a write of its own. The few modes left elsewhere are listed below, each with its
# reason; an entry is the whole statement, spaces removed but between two words.
# Usage: check_write_modes.sh [SRC_DIR]
#        check_write_modes.sh --planted [SRC_DIR]: the check itself checked on a copy of SRC_DIR,
#        which must pass as it is and fail with each write mode planted in a file of its own.
set -eu

if [ "${1:-}" = --planted ]; then
    self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
    src="$(cd "${2:-"$(dirname "$0")/../src"}" && pwd)"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp -R "$src" "$work/src"
    sh "$self" "$work/src"
    # Neither a comment nor a string naming a mode, nor a read, nor a write in the file units is
    # caught; each planted write is.
    for plant in 'void f(); // file.open(QIODevice::WriteOnly) by name would be wrong here' \
        'void f(); /* file.open(QIODevice::WriteOnly); */' \
        'const char* f = "open(QIODevice::WriteOnly); // ";' \
        'void f(QFile& file) { file.open(QIODevice::ReadOnly); }'; do
        printf '%s\n' "$plant" >"$work/src/tables/planted.cpp"
        sh "$self" "$work/src" >/dev/null || { echo "No write, yet caught: $plant"; exit 1; }
    done
    rm "$work/src/tables/planted.cpp"
    mkdir -p "$work/src/files"
    printf 'void f(QFile& file) { file.open(QIODevice::WriteOnly); }\n' >"$work/src/files/planted.cpp"
    sh "$self" "$work/src" >/dev/null || { echo "A write in the file units refused"; exit 1; }
    rm "$work/src/files/planted.cpp"
    allowed_line=$(grep -n 'QDataStream stream(&encoded, QIODevice::WriteOnly);' \
        "$work/src/main_window/main_elements_tree_widget.cpp" | cut -d: -f1)
    [ -n "$allowed_line" ] || { echo "The allowed statement the writes are planted beside is gone"; exit 1; }
    for plant in 'file.open(QIODevice::WriteOnly);' 'file.open(QIODeviceBase::WriteOnly);' 'file.open(QFile::Append);' \
        'file.open(QIODevice::ReadWrite);' 'file.open(QFileDevice::Truncate | QIODevice::ReadOnly);' \
        'file.open(QIODeviceBase::OpenModeFlag::NewOnly);' 'const auto mode = QIODevice::WriteOnly;' \
        'file.open(QIODevice::\n    WriteOnly);' 'file.open(QIODevice\n::WriteOnly);' \
        'std::filebuf buffer; buffer.open(name, std::ios::out);' 'buffer.open(name, std::ios_base::app);' \
        'buffer.open(name, std::ofstream::trunc);'; do
        printf "void planted() { $plant }\n" >"$work/src/tables/planted.cpp"
        if sh "$self" "$work/src" >/dev/null; then
            echo "A write mode not caught: $plant"
            exit 1
        fi
    done
    rm "$work/src/tables/planted.cpp"
    # An allowed statement holds split over lines too, but for itself only: not for a second write
    # on its line, nor for one that holds more, nor in another file.
    awk -v at="$allowed_line" 'NR == at { sub(/, /, ",\n        ") } { print }' \
        "$src/main_window/main_elements_tree_widget.cpp" >"$work/src/main_window/main_elements_tree_widget.cpp"
    sh "$self" "$work/src" >/dev/null || { echo "An allowed statement split over lines refused"; exit 1; }
    for plant in ' QFile f(p); f.open(QIODevice::WriteOnly);' ' QDataStream other(&encoded, QIODevice::WriteOnly);' \
        ' QDataStream stream(&encoded, QIODevice::WriteOnly | QIODevice::Append);'; do
        plant="$plant" awk -v at="$allowed_line" 'NR == at { $0 = $0 ENVIRON["plant"] } { print }' \
            "$src/main_window/main_elements_tree_widget.cpp" >"$work/src/main_window/main_elements_tree_widget.cpp"
        if sh "$self" "$work/src" >/dev/null; then
            echo "A write beside an allowed one not caught: $plant"
            exit 1
        fi
    done
    cp "$src/main_window/main_elements_tree_widget.cpp" "$work/src/main_window/main_elements_tree_widget.cpp"
    printf 'void planted() { QDataStream stream(&encoded, QIODevice::WriteOnly); }\n' >"$work/src/tables/planted.cpp"
    if sh "$self" "$work/src" >/dev/null; then
        echo "An allowed statement taken as allowed in another file"
        exit 1
    fi
    exit 0
fi

cd "${1:-"$(dirname "$0")/../src"}"

# Qt's write modes of a device (QIODevice, QIODeviceBase, QFile, QFileDevice...) and the standard
# library's of a stream.
pattern='Q[[:alnum:]_]*::(OpenModeFlag::)?(WriteOnly|ReadWrite|Append|Truncate|NewOnly)([^[:alnum:]_]|$)|'
pattern="$pattern"'(ios|ios_base|[[:alnum:]_]*stream|filebuf)::(out|app|trunc)([^[:alnum:]_]|$)'

# file|statement|why it may name a write mode
allowed='
./main_window/main_elements_tree_widget.cpp|QDataStream stream(&encoded,QIODevice::WriteOnly)|a stream into bytes in memory
'

# The awk program reads the expressions from its environment, which leaves them as they are.
# Only the files that hold a mode's word are read closely (a word is never split).
words='(WriteOnly|ReadWrite|Append|Truncate|NewOnly)([^[:alnum:]_]|$)|(::|^)[[:space:]]*(out|app|trunc)([^[:alnum:]_]|$)'
files=$(find . -path ./files -prune -o \( -name '*.h' -o -name '*.cpp' \) -print | sort | xargs grep -lE "$words" || true)
[ -n "$files" ] || exit 0
found=$(printf '%s\n' "$files" | pattern="$pattern" allowed="$allowed" xargs awk '
    function flush() {
        if (statement ~ pattern && !((FILENAME "|" statement) in allow))
            print FILENAME ":" start ": " statement
        statement = ""
    }
    # Spaces go but one between two words.
    function add(c) {
        if (c ~ /[[:space:]]/) { gap = 1; return }
        if (statement == "") start = FNR
        else if (gap && c ~ /[[:alnum:]_]/ && last ~ /[[:alnum:]_]/) statement = statement " "
        statement = statement c
        last = c
        gap = 0
    }
    BEGIN {
        pattern = ENVIRON["pattern"]
        n = split(ENVIRON["allowed"], lines, "\n")
        for (i = 1; i <= n; i++)
            if (lines[i] != "") { split(lines[i], entry, "|"); allow[entry[1] "|" entry[2]] = 1 }
        q = sprintf("%c", 39)
        char_literal = "^" q "(\\\\.[^" q "]*|[^" q "\\\\])" q
    }
    FNR == 1 { if (NR > 1) flush(); block = 0; raw = ""; macro = 0 }
    {
        line = $0
        # A preprocessor line, with its continuations, is a statement of its own.
        if (!block && raw == "" && !macro && line ~ /^[[:space:]]*#/) { flush(); macro = 1 }
        for (i = 1; i <= length(line); i++) {
            c = substr(line, i, 1)
            if (raw != "") {
                j = index(substr(line, i), raw)
                if (j == 0) break
                i += j + length(raw) - 2
                raw = ""
                add("\"")
                continue
            }
            if (block) {
                if (substr(line, i, 2) == "*/") { block = 0; i++ }
                continue
            }
            two = substr(line, i, 2)
            if (two == "//") break
            if (two == "/*") { block = 1; gap = 1; i++; continue }
            if (c == "\"" && i > 1 && substr(line, i - 1, 1) == "R") {
                rest = substr(line, i + 1)
                raw = ")" substr(rest, 1, index(rest, "(") - 1) "\""
                i += index(rest, "(")
                add("\"")
                continue
            }
            if (c == "\"") {
                for (i++; i <= length(line) && substr(line, i, 1) != "\""; i++)
                    if (substr(line, i, 1) == "\\") i++
                add("\""); add("\"")
                continue
            }
            # A character literal; a quote between digits is a digit separator.
            if (c == q && match(substr(line, i), char_literal)) {
                i += RLENGTH - 1
                add(q); add(q)
                continue
            }
            if (c == ";" || c == "{" || c == "}") { flush(); continue }
            add(c)
        }
        gap = 1
        if (macro && line !~ /\\$/) { flush(); macro = 0 }
    }
    END { flush() }
')
if [ -n "$found" ]; then
    echo "Devices or streams opened for writing outside src/files (by name, unless listed):"
    printf '%s\n' "$found"
    exit 1
fi
