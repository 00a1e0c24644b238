# The front door. CMake does the work: see CMakePresets.json.
#
#   make run     boot the demo kernel in QEMU, through a boot loader and through UEFI
#   make test    build and run all tests
#   make image   KERNEL=file | PAYLOAD=file.xz  [KERNEL_ZERO_INIT_SIZE=n] [IMAGE=path]
#   make bench   count the instructions of a boot, and hold the image's sizes to their budgets
#   make lint    check the sources with clang-format and clang-tidy
#   make clean   remove all that was built or downloaded

IMAGE ?= build/dorvu.img
KERNEL_ZERO_INIT_SIZE ?= 0
CMAKE_OPTIONS ?=

# Through the environment, so that no file name has to be quoted.
export KERNEL PAYLOAD KERNEL_ZERO_INIT_SIZE IMAGE

build = tools/build.sh '$(1)' $(CMAKE_OPTIONS)

.PHONY: run test image bench lint clean
.NOTPARALLEL:
.SILENT:

run:
	tools/require_packages.sh build emulate
	$(call build,arm tools)
	build/tools/run_demo

test:
	tools/require_packages.sh build emulate test
	$(call build,arm tools tests)
	ctest --preset tests --parallel "$$(nproc)"
	sed -n '/^Not tested: /p' build/tests/Testing/Temporary/LastTest.log

image:
	case "$${KERNEL:+kernel}$${PAYLOAD:+payload}" in kernel | payload) ;; \
	  *) echo "error: name either KERNEL=file or PAYLOAD=file.xz" >&2; exit 1 ;; \
	esac
	tools/require_packages.sh build
	$(call build,arm tools)
	build/arm/wrap_kernel "$${KERNEL:+kernel}$${PAYLOAD:+payload}" "$$KERNEL$$PAYLOAD" \
	  "$$KERNEL_ZERO_INIT_SIZE" "$$IMAGE"

bench:
	tools/require_packages.sh build emulate
	$(call build,arm tools)
	build/tools/run_bench

lint:
	tools/require_packages.sh build emulate test lint
	$(call build,arm tests)
	tools/lint.sh

clean:
	rm -rf build
