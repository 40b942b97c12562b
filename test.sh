#!/usr/bin/env bash
# Builds Vellumet with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
vellumet_setup

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLUMET_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build build -j "$(vellumet_jobs)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j "$(vellumet_jobs)" --timeout 900 "$@")

# The file readers' fuzz targets (clang's libFuzzer), a short run each on the
# kept inputs and seeds made from the examples.  VELLUMET_FUZZ=0 skips them.
if [ "${VELLUMET_FUZZ:-1}" != 0 ]; then
    vellumet_install clang libclang-rt-dev
    CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
          -DVELLUMET_FUZZ=ON -DVELLUMET_UI=OFF -DVELLUMET_TESTS=OFF >/dev/null
    cmake --build build-fuzz -j "$(vellumet_jobs)"
    (cd build-fuzz && ctest --output-on-failure -j "$(vellumet_jobs)" -L fuzz)
fi
