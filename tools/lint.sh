#!/bin/sh
# What `make lint` runs. Any finding fails it.
set -eu
cd "$(dirname "$0")/.."

find . -path ./build -prune -o \( -name '*.[ch]' -o -name '*.[ch]pp' \) -print |
  xargs clang-format --dry-run --Werror

# The tests' build compiles every source of ours but the demo kernel.
clang-tidy --quiet demo/kernel/main.cpp -- \
  -std=c++20 -fno-caret-diagnostics -I . -I include -isystem build/libraries/*/libfdt
find bench boot demo efi runtime tests tools -name '*.cpp' ! -path 'demo/kernel/*' |
  xargs -n 1 -P "$(nproc)" clang-tidy --quiet -p build/tests --extra-arg=-fno-caret-diagnostics
