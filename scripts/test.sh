#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times: with AddressSanitizer and
# UndefinedBehaviorSanitizer, in the optimised build that users run, and with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --with-test-tools
common=(-G Ninja -DKOLMO_WERROR=ON -DKOLMO_SHARED_LIBS=ON)
cmake -S . -B build-asan "${common[@]}" -DCMAKE_BUILD_TYPE=Debug -DKOLMO_SANITIZE=ON
cmake --build build-asan
cmake -S . -B build-release "${common[@]}" -DCMAKE_BUILD_TYPE=Release
cmake --build build-release
# Every parallel pass split even over the tests' small fixtures, so that the tests become race tests;
# every test program is built, the OpenGL and display ones too.
cmake -S . -B build-tsan "${common[@]}" -DCMAKE_BUILD_TYPE=Debug -DKOLMO_TSAN=ON -DKOLMO_FORCE_PARALLEL=ON
cmake --build build-tsan
# Short bounded runs of the fuzz targets.
bash scripts/fuzz.sh reader 30
bash scripts/fuzz.sh 3ds 30
bash scripts/fuzz.sh xlsx 30
bash scripts/fuzz.sh mesh 30
bash scripts/fuzz.sh formula 30

# Every test in all three builds; afterwards nothing under the real home may have changed.
stamp=$(mktemp)
status=0
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" || status=1
ctest --test-dir build-release --output-on-failure -j "$(nproc)" || status=1
# This compiler's ThreadSanitizer cannot place its shadow memory beside the wider address-space
# randomisation of newer kernels: its tests run without randomisation where the system allows it.
no_aslr=()
setarch "$(uname -m)" -R true 2>/dev/null && no_aslr=(setarch "$(uname -m)" -R)
"${no_aslr[@]}" ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" || status=1
touched=$(find "$HOME" -xdev -newer "$stamp" 2>/dev/null | head -n 20)
rm -f "$stamp"
if [ -n "$touched" ]; then
  echo "The tests changed files under the real home ($HOME):" >&2
  echo "$touched" >&2
  status=1
fi
exit "$status"
