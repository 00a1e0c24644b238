#!/bin/sh
# require_packages.sh GROUP...
# Where there is apt-get, installs what the groups need and the machine lacks. Elsewhere, names it.
set -eu

program() { command -v "$1"; }
header() { echo "#include <$2>" | "$1" -std=c++20 -E -x c++ -; }
file() { test -r "$1"; }

# Group, Debian package, and how to tell that it is there.
needs='
build    make                         program make
build    util-linux                   program flock
build    cmake                        program cmake
build    ninja-build                  program ninja
build    g++                          program g++
build    liblzma-dev                  header g++ lzma.h
build    gcc-arm-none-eabi            program arm-none-eabi-g++
build    libnewlib-dev                header arm-none-eabi-g++ string.h
build    libstdc++-arm-none-eabi-dev  header arm-none-eabi-g++ span
emulate  qemu-system-arm              program qemu-system-arm
emulate  u-boot-qemu                  file /usr/lib/u-boot/qemu_arm/u-boot.bin
emulate  qemu-efi-arm                 file /usr/share/AAVMF/AAVMF32_CODE.fd
test     libgtest-dev                 header g++ gtest/gtest.h
test     libgmock-dev                 header g++ gmock/gmock.h
test     libunicorn-dev               header g++ unicorn/unicorn.h
test     swtpm                        program swtpm
test     openssl                      program openssl
test     sbsigntool                   program sbsign
test     efitools                     program sign-efi-sig-list
lint     clang-format                 program clang-format
lint     clang-tidy                   program clang-tidy
'

missing=$(echo "$needs" | while read -r group package probe; do
  case " $* " in *" $group "*) $probe > /dev/null 2>&1 || echo "$package ${probe##* }" ;; esac
done)
[ -n "$missing" ] || exit 0

if ! program apt-get > /dev/null; then
  echo "error: these are missing; please install them:" >&2
  echo "$missing" | while read -r package thing; do echo "  $thing (in Debian: $package)"; done >&2
  exit 1
fi

packages=$(echo "$missing" | cut -d ' ' -f 1 | xargs)
echo "Installing $packages"
as_root=
[ "$(id -u)" = 0 ] || as_root=sudo
$as_root apt-get update -qq
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -qq -y --no-install-recommends $packages
