#!/usr/bin/env bash
# Installs what the build and the tests need, then builds everything with warnings as errors and
# runs the whole suite twice through CTest:
#   build/       as shipped (RelWithDebInfo);
#   build-asan/  under AddressSanitizer + UndefinedBehaviorSanitizer with leak detection
#                (-O1, line tables only, to keep the second build and run short).
# Fails when a test fails or when a sanitizer reports anything, in a test or in a program that a
# test started (the real binary in the end-to-end tests).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
./scripts/install-deps.sh

jobs=$(nproc)
status=0

echo "== build/: build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRICELARK_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" || status=1

echo "== build-asan/: build and test under ASan + UBSan"
# Warnings are errors in the build above; here the sanitizers' instrumentation makes GCC see
# uninitialised values that are not there (-Wmaybe-uninitialized), so they stay warnings.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DPRICELARK_SANITIZE=ON \
  -DPRICELARK_BENCH=OFF -DPRICELARK_WERROR=OFF >/dev/null
cmake --build build-asan -j "$jobs"

# AddressSanitizer and LeakSanitizer write their reports to files under $reports, one per
# process, so that a report from a child process (whose exit status a test may not look at)
# is not lost. The three runtimes share these common flags and each resets them when it
# starts, so every one of them must name the same log path. UBSan stops the process at its
# first report (-fno-sanitize-recover) and prints it to the test's own output.
reports=$root/build-asan/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
log="log_path=$reports/report"
# allocator_may_return_null: hostile settings values make Qt's QDataStream ask for absurd
# amounts of memory; without ASan that allocation fails and Qt refuses the value, which is the
# behaviour under test, so ASan must not abort the process instead.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:$log"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0:$log"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:$log"
ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

shopt -s nullglob
found=("$reports"/report*)
if ((${#found[@]})); then
  echo "== ${#found[@]} sanitizer report(s):"
  for report in "${found[@]}"; do
    echo "--- $report"
    cat "$report"
  done
  status=1
fi
if grep -q -E 'runtime error:|ERROR: (Address|Leak)Sanitizer' \
  build-asan/Testing/Temporary/LastTest.log 2>/dev/null; then
  echo "== sanitizer output in the test log (build-asan/Testing/Temporary/LastTest.log):"
  grep -E -A3 'runtime error:|ERROR: (Address|Leak)Sanitizer' \
    build-asan/Testing/Temporary/LastTest.log | head -50
  status=1
fi

if ((status)); then
  echo "== FAILED (see above)"
else
  echo "== all tests passed, plain and under ASan + UBSan, no sanitizer report"
fi
exit $status
