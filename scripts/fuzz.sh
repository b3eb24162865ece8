#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer for a given time.
#
#   scripts/fuzz.sh <target> [seconds] [libFuzzer options...]
#   scripts/fuzz.sh catalogue 600
#   scripts/fuzz.sh list
#
# Builds the fuzz configuration in build-fuzz (clang-14, libFuzzer, AddressSanitizer, UBSan,
# the whole project instrumented), then runs fuzz_<target> with fuzz/corpus/<target> as its
# seeds. New inputs go to build-fuzz/corpus/<target> (kept between runs, never committed);
# a crash is saved under build-fuzz/artifacts/<target>/. Copy a crashing input into
# fuzz/corpus/<target>/ once the bug is fixed: the normal test suite replays every file there.
# Runs at the lowest CPU priority so that builds on the same machine are not starved.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${PRICELARK_FUZZ_BUILD:-$root/build-fuzz}

targets=$(sed -n 's/^pricelark_fuzz_target(\([a-z_]*\).*/\1/p' fuzz/CMakeLists.txt)
if [[ $# -lt 1 || $1 == list || $1 == -h || $1 == --help ]]; then
  echo "usage: scripts/fuzz.sh <target> [seconds] [libFuzzer options...]"
  echo "targets:" $targets
  exit $([[ $# -lt 1 ]] && echo 2 || echo 0)
fi
target=$1
seconds=${2:-600}
shift $(($# >= 2 ? 2 : 1))
if ! grep -qx "$target" <<<"$targets"; then
  echo "unknown target '$target'; targets:" $targets >&2
  exit 2
fi

if [[ ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DPRICELARK_FUZZ=ON -DBUILD_TESTING=OFF -DPRICELARK_BENCH=OFF >/dev/null
fi
nice -n 19 cmake --build "$build" --target "fuzz_$target" -j 2

work=$build/corpus/$target
artifacts=$build/artifacts/$target
mkdir -p "$work" "$artifacts"
# libFuzzer takes one dictionary: the JSON tokens plus the target's own keys.
dict=$build/$target.dict
cat fuzz/dict/json.dict >"$dict"
[[ -f fuzz/dict/$target.dict ]] && cat "fuzz/dict/$target.dict" >>"$dict"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
exec nice -n 19 "$build/fuzz/fuzz_$target" "$work" "fuzz/corpus/$target" \
  -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2560 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 -dict="$dict" "$@"
