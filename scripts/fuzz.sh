#!/usr/bin/env bash
# Builds a libFuzzer target with clang and runs it for a bounded time.
# Usage: scripts/fuzz.sh [seconds] [reader|xlsx]   (defaults: 60, reader)
#   reader — the library reader (archives and library XML); xlsx — the XLSX workbook reader.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
target="${2:-reader}"
bash scripts/install-deps.sh

CXX=clang++-16
out=build-fuzz

# clang 16 implements conditionally trivial special members, but still reports an older
# __cpp_concepts, which hides libstdc++'s <expected>; state the level it supports.
flags=(-std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -g -O1 -fPIC
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc)
read -r -a deps <<<"$(pkg-config --cflags --libs Qt6Core pugixml minizip icu-uc zlib)"
case "$target" in
  reader)
    binary=fuzz_reader
    seeds=fuzz/corpus
    sources=(fuzz/fuzz_reader.cpp src/app/text.cpp
             src/library/{code_pages,codepoint_order,entry_name_repair,library_reader,xml_element,xml_parse,xml_transcode,zip_qfile_io,zip_reader}.cpp)
    ;;
  xlsx)
    binary=fuzz_xlsx_reader
    seeds=fuzz/corpus_xlsx
    sources=(fuzz/fuzz_xlsx_reader.cpp src/app/text.cpp src/library/{code_pages,zip_qfile_io,zip_reader}.cpp
             src/tables/{xlsx_cells,xlsx_reader}.cpp)
    ;;
  *)
    echo "unknown fuzz target: $target (reader or xlsx)" >&2
    exit 2
    ;;
esac
mkdir -p "$out/corpus_$target"

if [ ! -x "$out/$binary" ] || [ -n "$(find "${sources[@]}" src/library/*.h src/tables/*.h -newer "$out/$binary" | head -1)" ]; then
  "$CXX" "${flags[@]}" "${sources[@]}" "${deps[@]}" -o "$out/$binary"
fi

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$out/$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 "$out/corpus_$target" "$seeds"
