#!/usr/bin/env bash
# Builds the reader's libFuzzer target with clang and runs it for a bounded time.
# Usage: scripts/fuzz.sh [seconds]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/install-deps.sh

CXX=clang++-16
out=build-fuzz
mkdir -p "$out/corpus"

# clang 16 implements conditionally trivial special members, but still reports an older
# __cpp_concepts, which hides libstdc++'s <expected>; state the level it supports.
flags=(-std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -g -O1 -fPIC
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc)
read -r -a deps <<<"$(pkg-config --cflags --libs Qt6Core pugixml minizip icu-uc zlib)"
sources=(fuzz/fuzz_reader.cpp src/app/text.cpp
         src/library/{code_pages,codepoint_order,entry_name_repair,library_reader,xml_element,xml_parse,xml_transcode,zip_qfile_io,zip_reader}.cpp)

if [ ! -x "$out/fuzz_reader" ] || [ -n "$(find "${sources[@]}" src/library/*.h -newer "$out/fuzz_reader" | head -1)" ]; then
  "$CXX" "${flags[@]}" "${sources[@]}" "${deps[@]}" -o "$out/fuzz_reader"
fi

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$out/fuzz_reader" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 "$out/corpus" fuzz/corpus
