#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for a bounded time.
# Usage: scripts/fuzz.sh [reader|3ds|xlsx|mesh|formula] [seconds]   (default: reader, 60 seconds)
#   reader  — the library reader (archives and XML documents), seeds in fuzz/corpus
#   3ds     — the 3DS model reader, seeds written by the tests' 3DS builder
#   xlsx    — the XLSX workbook reader (both readings), seeds in fuzz/corpus_xlsx
#   mesh    — the STL and OBJ readers and the 3DS centring of the model import, seeds in fuzz/corpus_mesh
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

out=build-fuzz
# The targets and their sources come from CMake (fuzz/CMakeLists.txt); only the compiler and the
# switch are chosen here.
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DKOLMO_BUILD_FUZZ=ON -DKOLMO_BUILD_TESTS=OFF >/dev/null

# A library may be large, so its readers get generous bounds; any formula ends within
# milliseconds and small memory, so tight bounds there catch a run-away.
run=(-timeout=20 -rss_limit_mb=2048 -max_len=65536)
case "$target" in
  reader)
    binary=fuzz_reader
    cmake --build "$out" --target "$binary"
    seeds=(fuzz/corpus)
    ;;
  3ds)
    binary=fuzz_3ds
    cmake --build "$out" --target "$binary" seeds_3ds
    # The seeds are our own small models, made fresh by the tests' builder.
    "$out/fuzz/seeds_3ds" "$out/seeds-3ds"
    seeds=("$out/seeds-3ds")
    ;;
  xlsx)
    binary=fuzz_xlsx_reader
    cmake --build "$out" --target "$binary"
    seeds=(fuzz/corpus_xlsx)
    ;;
  mesh)
    binary=fuzz_mesh_import
    cmake --build "$out" --target "$binary"
    seeds=(fuzz/corpus_mesh)
    ;;
  formula)
    binary=fuzz_formula
    cmake --build "$out" --target "$binary"
    seeds=(fuzz/corpus_formula)
    run=(-timeout=2 -rss_limit_mb=1024 -max_len=8192)
    ;;
  *)
    echo "usage: scripts/fuzz.sh [reader|3ds|xlsx|mesh|formula] [seconds]" >&2
    exit 2
    ;;
esac

corpus="$out/corpus-$target"
mkdir -p "$corpus"
# The symbolizer of the compiler's own version, so a finding prints file names and lines.
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$out/fuzz/$binary" -max_total_time="$seconds" "${run[@]}" -print_final_stats=1 "$corpus" "${seeds[@]}"
