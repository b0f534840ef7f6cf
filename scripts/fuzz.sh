#!/usr/bin/env bash
# Builds libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds] [target...]   (default 60 seconds; targets: reader formula, all by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(reader formula)
bash scripts/install-deps.sh

CXX=clang++-16
out=build-fuzz
mkdir -p "$out"

# clang 16 implements conditionally trivial special members, but still reports an older
# __cpp_concepts, which hides libstdc++'s <expected>; state the level it supports.
flags=(-std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -g -O1 -fPIC
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc)

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

for target in "${targets[@]}"; do
  case "$target" in
    reader)
      pkgs=(Qt6Core pugixml minizip icu-uc zlib)
      sources=(fuzz/fuzz_reader.cpp src/app/text.cpp
               src/library/{code_pages,codepoint_order,entry_name_repair,library_reader,xml_element,xml_parse,xml_transcode,zip_qfile_io,zip_reader}.cpp)
      headers=(src/library/*.h)
      corpus=fuzz/corpus
      # A library may be large; its reading has generous bounds.
      run=(-timeout=20 -rss_limit_mb=2048 -max_len=65536) ;;
    formula)
      pkgs=(Qt6Core Qt6Gui icu-uc)
      sources=(fuzz/fuzz_formula.cpp src/app/text.cpp src/library/{codepoint_order,xml_element}.cpp src/params/formula_*.cpp
               src/params/{tag_grammar,tag_scan,value_conversion,value_editor_spec}.cpp)
      headers=(src/params/*.h src/library/xml_element.h)
      corpus=fuzz/corpus_formula
      # Any formula ends within milliseconds and small memory; the bounds catch a run-away.
      run=(-timeout=2 -rss_limit_mb=1024 -max_len=8192) ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
  esac
  read -r -a deps <<<"$(pkg-config --cflags --libs "${pkgs[@]}")"
  binary="$out/fuzz_$target"
  if [ ! -x "$binary" ] || [ -n "$(find "${sources[@]}" "${headers[@]}" -newer "$binary" | head -1)" ]; then
    "$CXX" "${flags[@]}" "${sources[@]}" "${deps[@]}" -o "$binary"
  fi
  mkdir -p "$out/corpus_$target"
  "$binary" -max_total_time="$seconds" "${run[@]}" -print_final_stats=1 "$out/corpus_$target" "$corpus"
done
