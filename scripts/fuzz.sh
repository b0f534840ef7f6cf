#!/usr/bin/env bash
# Builds the reader's libFuzzer target with clang and runs it for a bounded time.
# Usage: scripts/fuzz.sh [seconds]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/install-deps.sh

out=build-fuzz
mkdir -p "$out/corpus"
# The targets and their sources come from CMake; only the compiler and the switch are chosen here.
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DKOLMO_BUILD_FUZZ=ON -DKOLMO_BUILD_TESTS=OFF >/dev/null
cmake --build "$out" --target fuzz_reader

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$out/fuzz/fuzz_reader" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 "$out/corpus" fuzz/corpus
