#!/bin/sh
# Fails when an object of the editor outside src/files calls a function that writes, creates,
# renames or removes a file or folder by its name: between the look at a name and the call another
# user may have laid a link there, so every such write goes through the file units, which walk the
# path by descriptor and judge each step. The objects' undefined symbols are what is judged, so no
# spelling (a call split over lines, a temporary, a macro) hides one. The few calls left elsewhere
# are listed below by unit and symbol, each with its reason; an entry holds for its own unit only.
# What the symbols cannot tell (the mode a device is opened in) is check_write_modes.sh's.
# Usage: check_by_name_writes.sh NM OBJECT...
#        check_by_name_writes.sh --planted NM PLANT_OBJECT...: the check itself checked on planted
#        objects (tests/by_name/plants.cpp, one kind each, named after it), each placed alone as
#        an object outside src/files, which must be refused but for the reads (read_...), then
#        inside, which must pass; an allowed call passes in its own unit only.
# An object's unit is its source's path under src, read from the object's path below the target's
# CMakeFiles/<target>.dir folder (library/zip_writer.cpp for .../kolmo_core.dir/library/zip_writer.cpp.o).
set -eu

if [ "${1:-}" = --planted ]; then
    self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
    nm_tool=$2
    shift 2
    plants=$(dirname "$1")
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # Whether the check passes with the plant KIND as the one object of UNIT.
    passes_as() {
        rm -rf "$work/CMakeFiles"
        mkdir -p "$work/CMakeFiles/kolmo_core.dir/$(dirname "$2")"
        cp "$plants/$1.cpp.o" "$work/CMakeFiles/kolmo_core.dir/$2.o"
        sh "$self" "$nm_tool" "$work/CMakeFiles/kolmo_core.dir/$2.o" >/dev/null
    }
    for object in "$@"; do
        kind=$(basename "$object" .cpp.o)
        case $kind in
        read_*) passes_as "$kind" tables/planted.cpp || { echo "A read refused: $kind"; exit 1; } ;;
        *) if passes_as "$kind" tables/planted.cpp; then echo "A by-name call not caught: $kind"; exit 1; fi ;;
        esac
        passes_as "$kind" files/planted.cpp || { echo "A call in src/files refused: $kind"; exit 1; }
    done
    for allowed in qsettings:app/appearance_settings.cpp qlockfile:startup/startup.cpp \
        workbook_new_opt:tables/xlsx_writer.cpp; do
        passes_as "${allowed%%:*}" "${allowed#*:}" || { echo "An allowed call refused: $allowed"; exit 1; }
    done
    for refused in qlockfile_and_remove:startup/startup.cpp workbook_new:tables/xlsx_writer.cpp \
        unlink:app/appearance_settings.cpp; do
        if passes_as "${refused%%:*}" "${refused#*:}"; then echo "A call beside an allowed one not caught: $refused"; exit 1; fi
    done
    exit 0
fi

nm_tool=$1
shift

# The by-name file functions, each an extended regular expression over a demangled symbol. A C
# function's symbol is its bare name; a C++ function's carries its parameters, so our own
# rename_something(...) is no C rename. Qt's image, picture, PDF and document writers are refused
# where they take a file name; given a device, what they write goes where the device was opened.
refused='
^(__)?open(at)?(64)?(_2)?$|^creat(64)?$
^rename[[:alnum:]_]*$|^unlink[[:alnum:]_]*$|^mkdir[[:alnum:]_]*$|^rmdir$|^link[[:alnum:]_]*$|^symlink[[:alnum:]_]*$
^chmod$|^fchmodat$|^l?chown$|^fchownat$|^truncate(64)?$|^remove$|^(f|fre)open(64)?$
^mk(o)?stemps?(64)?$|^mkdtemp$|^mkfifo(at)?$|^mknod(at)?$
^std::filesystem::(__cxx11::)?(remove|remove_all|rename|copy|copy_file|copy_symlink|create_directory|create_directories|create_directory_symlink|create_hard_link|create_symlink|permissions|resize_file)\(
std::basic_o?fstream<
^QFile::(remove|rename|copy|link|setPermissions|moveToTrash)\(|^QFile::resize\(QString const&
^QDir::(mkpath|mkdir|remove|rename|removeRecursively|rmdir|rmpath)\(
(^| for )(QSaveFile|QTemporaryFile|QTemporaryDir|QLockFile|QSettings)(::|$)
^(QImage|QPixmap|QPicture)::save\(QString const&
^(QImageWriter::(QImageWriter|setFileName)|QTextDocumentWriter::(QTextDocumentWriter|setFileName)|QPdfWriter::QPdfWriter)\(QString const&
^workbook_new
'
# A QFile given a name, handed unopened to a writer that opens the device it is given, writes by
# that name: such a writer is refused in an object that gives a QFile a name. What is seen is the
# one object; a QFile named in one unit and handed to a writer in another is not.
named_file='^QFile::(QFile\(QString const&|setFileName\(QString const&\))'
device_writer='^((QImage|QPixmap|QPicture)::save\(QIODevice\*|(QImageWriter|QTextDocumentWriter)::(QImageWriter|QTextDocumentWriter|setDevice)\(QIODevice\*|QPdfWriter::QPdfWriter\(QIODevice\*)'
# unit|symbol (an extended regular expression)|why it may be called there
allowed='
app/appearance_settings.cpp|QSettings|makes the editor'"'"'s settings: Qt keeps them in the user'"'"'s own settings folder
main_window/main_window_menus.cpp|QSettings|reads the settings app/appearance_settings.cpp makes
main_window/main_window_appearance.cpp|QSettings|writes the settings app/appearance_settings.cpp makes
shell/appearance.cpp|QSettings|writes the settings app/appearance_settings.cpp makes
startup/startup.cpp|QLockFile|the single-instance lock in the editor'"'"'s own data folder in the user'"'"'s home
startup/startup.cpp|^QDir::mkpath\(|the lock'"'"'s folder, the editor'"'"'s own data folder in the user'"'"'s home
models3d/model_copy_cache.cpp|^QFile::remove\(QString const&\)$|an old preview copy in the editor'"'"'s own temporary folder (0700, this user'"'"'s alone)
tables/xlsx_writer.cpp|^workbook_new_opt$|libxlsxwriter takes a name only: the workbook is written in the export'"'"'s private folder (0700, in the editor'"'"'s own temporary folder), then moved into place through the target'"'"'s held folder
'

[ "$#" -gt 0 ] || { echo "No objects to check"; exit 1; }
for object in "$@"; do
    [ -f "$object" ] || { echo "No object $object (build first)"; exit 1; }
done

listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
"$nm_tool" -A -u -C "$@" >"$listing"
# "unit<TAB>symbol" for each undefined symbol of an object outside src/files.
symbols=$(awk '
    {
        split($0, at, ":")
        object = at[1]
        unit = object
        if (!sub(/.*\/CMakeFiles\/[^\/]+\.dir\//, "", unit)) { print "?\t" object; next }
        sub(/^(\.\/)+/, "", unit)
        sub(/\.(o|obj)$/, "", unit)
        if (unit ~ /^files\//) next
        symbol = substr($0, length(object) + 2)
        sub(/^[[:space:]]*[A-Za-z][[:space:]]+/, "", symbol)
        print unit "\t" symbol
    }' "$listing")
if printf '%s\n' "$symbols" | grep -q '^?'; then
    echo "Objects outside a CMakeFiles/<target>.dir folder, whose unit cannot be told:"
    printf '%s\n' "$symbols" | grep '^?' | cut -f2
    exit 1
fi

refused_ere=$(printf '%s\n' "$refused" | sed '/^$/d' | paste -sd '|' -)
# The expressions reach awk through its environment, which leaves their backslashes as they are.
left=$(printf '%s\n' "$symbols" | refused="$refused_ere" named_file="$named_file" device_writer="$device_writer" \
    allowed="$allowed" awk -F '\t' '
    function allowed_here(unit, symbol,    i) {
        for (i = 1; i <= count; i++)
            if (unit == allow_unit[i] && symbol ~ allow_symbol[i]) return 1
        return 0
    }
    BEGIN {
        refused = ENVIRON["refused"]
        named_file = ENVIRON["named_file"]
        device_writer = ENVIRON["device_writer"]
        n = split(ENVIRON["allowed"], lines, "\n")
        for (i = 1; i <= n; i++) {
            if (lines[i] == "") continue
            split(lines[i], entry, "|")
            count++
            allow_unit[count] = entry[1]
            allow_symbol[count] = entry[2]
        }
    }
    $2 ~ refused && !allowed_here($1, $2) { print "    " $1 ": " $2 }
    $2 ~ named_file { named[$1] = 1 }
    $2 ~ device_writer && !allowed_here($1, $2) { writers[$1] = writers[$1] "\n    " $1 ": " $2 " (and a QFile given a name)" }
    END {
        for (unit in writers)
            if (unit in named) print substr(writers[unit], 2)
    }')
if [ -n "$left" ]; then
    echo "Files written, created, renamed or removed by name outside src/files:"
    printf '%s\n' "$left"
    exit 1
fi
