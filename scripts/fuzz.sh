#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for a bounded time.
# Usage: scripts/fuzz.sh [reader|3ds|xlsx|formula] [seconds]   (default: reader, 60 seconds)
#   reader  — the library reader (archives and XML documents), seeds in fuzz/corpus
#   3ds     — the 3DS model reader, seeds written by the tests' 3DS builder
#   xlsx    — the XLSX workbook reader (both readings), seeds in fuzz/corpus_xlsx
#   formula — formula expressions and their evaluation for one element, seeds in fuzz/corpus_formula
set -euo pipefail
cd "$(dirname "$0")/.."
target=reader
if [ $# -gt 0 ] && ! [[ "$1" =~ ^[0-9]+$ ]]; then
  target="$1"
  shift
fi
seconds="${1:-60}"
bash scripts/install-deps.sh

CXX=clang++-16
out=build-fuzz
mkdir -p "$out"

# clang 16 implements conditionally trivial special members, but still reports an older
# __cpp_concepts, which hides libstdc++'s <expected>; state the level it supports.
common=(-std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -g -O1 -fPIC -ffp-contract=off -Isrc)
flags=("${common[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
read -r -a deps <<<"$(pkg-config --cflags --libs Qt6Core Qt6Gui pugixml minizip icu-uc zlib)"

# Builds $out/$1 from the remaining arguments when one of them, or a header, is newer.
build() {
  local binary="$out/$1"
  shift
  if [ ! -x "$binary" ] || [ -n "$(find "$@" src/*/*.h tests/support/*.h -newer "$binary" | head -1)" ]; then
    "$CXX" "${flags[@]}" "$@" "${deps[@]}" -o "$binary"
  fi
}

# A library may be large, so its readers get generous bounds; any formula ends within
# milliseconds and small memory, so tight bounds there catch a run-away.
run=(-timeout=20 -rss_limit_mb=2048 -max_len=65536)
case "$target" in
  reader)
    build fuzz_reader fuzz/fuzz_reader.cpp src/app/text.cpp \
      src/library/{code_pages,codepoint_order,entry_name_repair,library_reader,xml_element,xml_parse,xml_transcode,zip_qfile_io,zip_reader}.cpp
    seeds=(fuzz/corpus)
    ;;
  3ds)
    build fuzz_3ds fuzz/fuzz_3ds.cpp src/app/text.cpp src/library/{code_pages,console}.cpp \
      src/models3d/{three_ds_chunks,three_ds_numbers,three_ds_reader}.cpp
    # The seeds are our own small models, made fresh by the tests' builder.
    if [ ! -x "$out/seeds_3ds" ] || [ -n "$(find fuzz/seeds_3ds.cpp tests/support/three_ds_builder.* -newer "$out/seeds_3ds" | head -1)" ]; then
      "$CXX" "${common[@]}" -Itests fuzz/seeds_3ds.cpp tests/support/three_ds_builder.cpp "${deps[@]}" -o "$out/seeds_3ds"
    fi
    "$out/seeds_3ds" "$out/seeds-3ds"
    seeds=("$out/seeds-3ds")
    ;;
  xlsx)
    build fuzz_xlsx fuzz/fuzz_xlsx_reader.cpp src/app/text.cpp src/library/{code_pages,zip_qfile_io,zip_reader}.cpp \
      src/tables/{xlsx_cells,xlsx_reader}.cpp
    seeds=(fuzz/corpus_xlsx)
    ;;
  formula)
    build fuzz_formula fuzz/fuzz_formula.cpp src/app/text.cpp src/library/{codepoint_order,xml_element}.cpp \
      src/params/formula_*.cpp src/params/{tag_grammar,tag_scan,value_conversion,value_editor_spec}.cpp
    seeds=(fuzz/corpus_formula)
    run=(-timeout=2 -rss_limit_mb=1024 -max_len=8192)
    ;;
  *)
    echo "usage: scripts/fuzz.sh [reader|3ds|xlsx|formula] [seconds]" >&2
    exit 2
    ;;
esac

corpus="$out/corpus-$target"
mkdir -p "$corpus"
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$out/fuzz_$target" -max_total_time="$seconds" "${run[@]}" -print_final_stats=1 "$corpus" "${seeds[@]}"
