#!/bin/sh
# Builds the solver and item-pool tests with ThreadSanitizer in their own
# build folder and runs them: the stages' worker loops (build, iteration,
# back-substitution, derivatives), Cancel while workers are busy, failing
# blocks, and pools on several threads sharing the slabs.  Slow, so not part
# of CI; run it after changing anything the workers touch.
#
#   tools/tsan_solver_tests.sh [BUILD-FOLDER]     (default: build-tsan)
#
# Exit status 0 when both test programs passed without a report.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tsan}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLUMET_SANITIZE=OFF -DVELLUMET_UI=OFF \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g -fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread > /dev/null
# At most three compile jobs: the machine is shared.
cmake --build "$build" -j3 --target test_solvers test_foundation

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
status=0
"$build/bin/test_foundation" --gtest_filter='*ItemPool*' || status=1
# With the machine's workers, and with exactly two (other interleavings).
"$build/bin/test_solvers" || status=1
VELLUMET_THREADS=2 "$build/bin/test_solvers" --gtest_filter='Analytic.*:ScalarDerivatives.*' || status=1
exit $status
