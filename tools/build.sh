#!/bin/sh
# build.sh 'PRESET...' [CMAKE OPTION...]
# Configures and builds each preset. Calls that come at once take turns.
set -eu
cd -P "$(dirname "$0")/.."
presets=$1
shift

mkdir -p build
exec 9> build/lock
flock 9

for preset in $presets; do
  # CMake's files name the place where they were made, which a moved or copied checkout has left.
  # And a first configuration that was cut short may have found the wrong tools.
  stamp=build/$preset/configured_in
  [ "$(cat "$stamp" 2> /dev/null)" = "$PWD" ] || rm -rf "build/$preset"

  cmake --preset "$preset" "$@" > /dev/null
  printf '%s\n' "$PWD" > "$stamp"
  cmake --build --preset "$preset"
done
