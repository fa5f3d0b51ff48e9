#!/usr/bin/env bash
# Installs what is missing, builds Lirato and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2

if [ -x build/app/lirato ]; then
  exec build/app/lirato
fi
echo "build finished; the program is not part of this build yet"
