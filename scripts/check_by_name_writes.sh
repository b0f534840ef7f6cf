#!/bin/sh
# Fails when code outside the file units opens a file for writing, or creates, renames or removes
# a file or folder, by its name: between the look at a name and the call another user may have laid
# a link there, so every such write goes through a folder held open (HeldFolder, HeldFile,
# ReplacingWrite, create_new_file). The file units themselves are the one place that works by name,
# each step checked; the few calls left elsewhere are listed below, each with its reason.
# Comments do not count.
# Usage: check_by_name_writes.sh [SRC_DIR]
#        check_by_name_writes.sh --planted [SRC_DIR]: the check itself checked on a copy of SRC_DIR,
#        which must pass as it is and fail with each by-name write planted in a file of its own.
set -eu

if [ "${1:-}" = --planted ]; then
    self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
    src="$(cd "${2:-"$(dirname "$0")/../src"}" && pwd)"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp -R "$src" "$work/src"
    sh "$self" "$work/src"
    # A comment naming a write is no write; the next ones are, one of each kind, the allowed
    # mkpath of the lock's folder included: an entry holds for its own file only.
    printf 'void f(); // QFile::remove(path) by name would be wrong here\n' >"$work/src/tables/planted.cpp"
    sh "$self" "$work/src"
    for plant in 'QFile out(path); out.open(QIODevice::WriteOnly);' 'QFile out(path); out.open(QFile::Append);' \
        'QSaveFile out(path);' 'QTemporaryFile out(pattern);' 'std::ofstream out(name);' 'FILE* f = fopen(name, "w");' \
        'const int fd = ::open(name, O_WRONLY | O_CREAT, 0600);' '::rename(from, to);' 'std::remove(name);' \
        'QFile::rename(from, to);' 'QFile::remove(path);' 'QDir().mkpath(lock_root);' 'dir.rmdir(name);' \
        'std::filesystem::remove_all(folder);' 'file.remove();'; do
        printf 'void planted() { %s }\n' "$plant" >"$work/src/tables/planted.cpp"
        if sh "$self" "$work/src" >/dev/null; then
            echo "A by-name write not caught: $plant"
            exit 1
        fi
    done
    exit 0
fi

cd "${1:-"$(dirname "$0")/../src"}"

# The file units.
units='^\./files/(held_folder|replacing_write|new_file_write|file_platform|owned_folder_removal)\.(h|cpp):'

# Write modes of a device opened by name; the by-name file classes; the C and C++ library's and the
# system's by-name calls; Qt's and the standard library's renames, removals, copies and folders made.
pattern='(QIODevice|QFile)::(WriteOnly|ReadWrite|Append|Truncate)|QSaveFile|QTemporaryFile|QTemporaryDir|'
pattern="$pattern"'std::(basic_)?o?fstream|(^|[^[:alnum:]_])(fopen|freopen|creat)\(|O_CREAT|O_TRUNC|'
pattern="$pattern"'((^|[^[:alnum:]_])::|std::)(rename|renameat|remove|unlink|unlinkat|rmdir|mkdir|mkdirat|link|symlink)\(|'
pattern="$pattern"'QFile::(remove|rename|copy|link|moveToTrash)\(|(\.|->)(rename|mkpath|mkdir|rmdir|rmpath|removeRecursively)\(|'
pattern="$pattern"'(\.|->)remove\(\)|(filesystem|fs)::(remove|remove_all|rename|copy|copy_file|create_directory|create_directories|create_symlink|create_hard_link)\('

# path|what the line holds (an extended regular expression)|why it may work by name
allowed='
./startup/startup.cpp|mkpath\(lock_root\)|the editor'"'"'s own data folder in the user'"'"'s home, which no other user may write into
./files/library_backups.cpp|mkpath\(folder\)|the backups folder in the editor'"'"'s own data folder in the user'"'"'s home
./files/library_backups.cpp|mkpath\(root\)|the backups folder in the editor'"'"'s own data folder in the user'"'"'s home
./files/library_backups.cpp|QFile::remove\(entries\[i\]\.path\)|an old backup in the editor'"'"'s own backups folder
./files/library_backups.cpp|QFile::remove\(backup\)|a part backup in the editor'"'"'s own backups folder
./models3d/model_copy_cache.cpp|QFile::remove\(it->second\.path\)|a preview copy in the editor'"'"'s own temporary folder (0700, this user'"'"'s alone)
./main_window/main_elements_tree_widget.cpp|QDataStream stream\(&encoded, QIODevice::WriteOnly\)|a stream into bytes in memory
'

found=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" . | grep -vE "$units" | sed 's#//.*##' |
    grep -E "$pattern" || true)
left=''
while IFS= read -r line; do
    [ -n "$line" ] || continue
    file=${line%%:*}
    listed=$(printf '%s\n' "$allowed" | while IFS='|' read -r path what why; do
        [ -n "$path" ] || continue
        if [ "$path" = "$file" ] && printf '%s\n' "$line" | grep -qE "$what"; then
            echo yes
            break
        fi
    done)
    [ -n "$listed" ] || left="$left
$line"
done <<EOF
$found
EOF
if [ -n "$left" ]; then
    echo "Files opened for writing, created, renamed or removed by name outside the file units:$left"
    exit 1
fi
