#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --with-test-tools
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOLMO_SANITIZE=ON -DKOLMO_WERROR=ON -DKOLMO_SHARED_LIBS=ON
cmake --build build-asan
# Short bounded runs of the fuzz targets, then every test (its summary closes the output).
bash scripts/fuzz.sh reader 30
bash scripts/fuzz.sh 3ds 30
bash scripts/fuzz.sh xlsx 30
bash scripts/fuzz.sh mesh 30
bash scripts/fuzz.sh formula 30
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
