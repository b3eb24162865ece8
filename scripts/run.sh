#!/usr/bin/env bash
# Installs what the app needs, builds it and starts it. Extra arguments go to the app,
# e.g. scripts/run.sh --catalogue-url tests/fixtures/2026-08-19.json
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target pricelark
exec ./build/src/app/pricelark "$@"
