# A thin door to CMake and to the scripts of tools/: a rule that builds configures and builds a
# preset of CMakePresets.json, then runs its tests or a script over that build.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
BIN := build/release/bin

FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 1

.PHONY: all help build programs test test-release test-sanitize test-portable test-tsan fuzz demo \
	pictures install uninstall clean

# A line "## WHAT IT DOES" just above a rule is that rule's entry in `make help`.
## the same as make build
all: build

## lists these rules, each with what it does
help:
	@awk -f tools/make-help.awk $(firstword $(MAKEFILE_LIST))

# What the rules need from Debian, installed by tools/need.sh when run as root and otherwise named
# in the one apt-get line that would install it. PACKAGE=COMMAND: the package is needed only where
# COMMAND is missing, wherever it may have come from; PACKAGE:ARCH is another architecture's
# package, for which need.sh adds the architecture to dpkg first. make itself is taken as present.
#
# Every build: CMake, Ninja (the presets' generator) and g++ with GCC's OpenMP runtime.
BUILD_PACKAGES := cmake=cmake ninja-build=ninja g++=g++
# The test suite: GoogleTest; valgrind for grayfixed's heap check; groff-base (groff, troff, tbl,
# grotty and the man macros) and man-db (`man -l`) for the manual pages' checks; dpkg-dev and
# file, with which CPack makes the Debian package that the package tests check; for the README's
# recipes, netpbm, ImageMagick, GNU parallel, rsync and OpenSSH's client and server (the test
# starts an sshd of its own).
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev valgrind=valgrind groff-base=groff man-db=man \
	dpkg-dev=dpkg-shlibdeps file=file netpbm=pnmtopng imagemagick=/usr/bin/convert \
	parallel=parallel rsync=rsync openssh-client=ssh openssh-server=/usr/sbin/sshd
# The race check: clang with its ThreadSanitizer runtime and libomp (with its Archer tool), asked
# for only where clang++ does not already link such a program (tools/tsan-probe.sh).
TSAN_PACKAGES := clang=clang++ libclang-rt-dev libomp-dev
# The cross builds: Debian's cross compiler, qemu-user for a processor that this one cannot run,
# and GoogleTest of the foreign architecture from the multiarch archive, besides what the tests
# need here (the manual pages' checks run the programs under the emulator).
CROSS_PACKAGES_aarch64 := g++-aarch64-linux-gnu=aarch64-linux-gnu-g++ qemu-user=qemu-aarch64 \
	libgtest-dev:arm64
CROSS_PACKAGES_s390x := g++-s390x-linux-gnu=s390x-linux-gnu-g++ qemu-user=qemu-s390x \
	libgtest-dev:s390x
CROSS_PACKAGES_i686 := g++-i686-linux-gnu=i686-linux-gnu-g++ libgtest-dev:i386
# clang with libFuzzer for the fuzz targets, and libomp-dev, clang's OpenMP runtime, for the
# target that runs the team's reader.
FUZZ_PACKAGES := clang=clang++ libclang-rt-14-dev libomp-dev
# make lint: clang-tidy-14 and clang-format-14; libomp-dev for the omp.h that clang-tidy reads;
# GoogleTest and Google Benchmark, without which the release build would leave the tests and the
# benchmarks out of the compile commands and so out of the lint; and clang for the fuzz targets.
LINT_PACKAGES := clang-tidy-14=clang-tidy-14 clang-format-14=clang-format-14 libomp-dev \
	libgtest-dev libbenchmark-dev $(FUZZ_PACKAGES)
# make bench: Google Benchmark, and the tools of bench/run.sh: python3 (its driver and stages),
# hyperfine, GNU time and gnuplot, with netpbm and ImageMagick as the peers that it times beside
# the suite.
BENCH_PACKAGES := libbenchmark-dev python3=python3 hyperfine=hyperfine time=/usr/bin/time \
	gnuplot-nox=gnuplot netpbm=ppmtopgm imagemagick=/usr/bin/convert
# make package runs the whole test suite on its build, and lintian on the package.
PACKAGE_PACKAGES := $(TEST_PACKAGES) lintian=lintian
# make pictures: netpbm's pamscale and pnmtopng.
PICTURES_PACKAGES := netpbm=pnmtopng
need = bash tools/need.sh "make $(or $(MAKECMDGOALS),all)" $(1)
# What the tests need, and the race check's packages where clang++ cannot build it yet.
need_tests = $(call need,$(TEST_PACKAGES) $$(bash tools/tsan-probe.sh > /dev/null || \
	echo $(TSAN_PACKAGES)))

# Configures a preset's build folder $(1), after installing what a build needs and the packages
# $(2).
configure = $(call need,$(BUILD_PACKAGES) $(2)) && cmake --preset $(1)

# Runs ctest with the arguments $(2) on the build folder $(1), then lists the tests it skipped, each
# reason once; the status stays ctest's (tools/ctest-run.sh).
ctest_run = bash tools/ctest-run.sh $(1) $(2)

## builds the programs, tests and benchmarks in build/release
build:
	@$(call configure,release,libgtest-dev libbenchmark-dev)
	cmake --build --preset release -j $(JOBS)

## builds the ten programs alone, without the tests and benchmarks
programs:
	@$(call configure,release)
	cmake --build --preset release -j $(JOBS) --target programs

# The whole suite, in the release build and again under AddressSanitizer and UBSan; then the race
# check of the parallel converters under ThreadSanitizer, where clang links it. First, whatever
# of TEST_PACKAGES (and TSAN_PACKAGES) is missing. Each stage runs even when one before it failed,
# and the run ends with one summary of them all (tools/test-summary.sh), whose last line counts
# the tests: "N passed, N failed, N skipped".
TEST_STAGES := release sanitize tsan
## test-release, test-sanitize and test-tsan, after installing what they need, and one summary
test:
	@$(need_tests)
	@rm -f $(foreach stage,$(TEST_STAGES),build/$(stage)/Testing/Temporary/p3gray-result)
	@status=0; \
	for stage in $(TEST_STAGES); do $(MAKE) --no-print-directory test-$$stage || status=1; done; \
	bash tools/test-summary.sh $(addprefix build/,$(TEST_STAGES)) || status=1; \
	exit $$status

## runs the test suite in the release build (build/release)
test-release:
	@$(call configure,release,$(TEST_PACKAGES))
	cmake --build --preset release -j $(JOBS)
	@$(call ctest_run,build/release,--preset release -j $(JOBS))

## the test suite under AddressSanitizer and UBSan (build/sanitize)
test-sanitize:
	@$(call configure,sanitize,$(TEST_PACKAGES))
	cmake --build --preset sanitize -j $(JOBS)
	@$(call ctest_run,build/sanitize,--preset sanitize -j $(JOBS))

# The suite once more with the reader's portable kernel alone, as on a processor without the
# vector kernels.
## the test suite with the reader's portable kernel alone (build/portable)
test-portable:
	@$(call configure,portable,$(TEST_PACKAGES))
	cmake --build --preset portable -j $(JOBS)
	@$(call ctest_run,build/portable,--preset portable -j $(JOBS))

# The suite cross-built with Debian's cross compilers and multiarch GoogleTest (the toolchain files
# in cmake/toolchains/): for aarch64 and s390x (big-endian), run under qemu-user, and for 32-bit
# x86 (i686), run natively. One target alone: make test-cross-s390x.
CROSS_TARGETS := aarch64 s390x i686
.PHONY: test-cross $(addprefix test-cross-,$(CROSS_TARGETS))
## the test suite built for aarch64, s390x and i686 (one: test-cross-s390x)
test-cross: $(addprefix test-cross-,$(CROSS_TARGETS))

$(addprefix test-cross-,$(CROSS_TARGETS)): test-cross-%:
	@$(call configure,cross-$*,$(TEST_PACKAGES) $(CROSS_PACKAGES_$*))
	cmake --build --preset cross-$* -j $(JOBS)
	@$(call ctest_run,build/cross-$*,--preset cross-$* -j $(JOBS))

# The benchmarks of the release build (bench/README.md says what each stage measures): all the
# stages, or those of STAGES (make bench STAGES="raw teams"); BENCH_QUICK=1 for a short smoke run.
# Results in build/bench/results; it fails when a target is missed, and says which.
STAGES ?=
.PHONY: bench
## the benchmarks of the release build (STAGES="raw teams": those alone; BENCH_QUICK=1: a smoke run)
bench:
	@$(call configure,release,$(BENCH_PACKAGES))
	cmake --build --preset release -j $(JOBS)
	bash bench/run.sh $(STAGES)

# Where clang++ links a ThreadSanitizer program with libomp; otherwise skipped, with the reason.
## the race check of the thread teams under ThreadSanitizer (build/tsan)
test-tsan:
	@$(need_tests)
	@if reason=$$(bash tools/tsan-probe.sh); then \
	  $(call configure,tsan) && cmake --build --preset tsan -j $(JOBS) && \
	  $(call ctest_run,build/tsan,--preset tsan -j $(JOBS)); \
	else \
	  echo "test-tsan: skipped: $$reason"; \
	  bash tools/ctest-run.sh --not-run build/tsan "$$reason"; \
	fi

# The fuzz targets (clang and libFuzzer), FUZZ_SECONDS each, in FUZZ_JOBS processes each.
## fuzzes the reader and the gray writer, FUZZ_SECONDS a target
fuzz:
	@$(call configure,fuzz,$(FUZZ_PACKAGES))
	cmake --build --preset fuzz -j $(JOBS)
	fuzz/run.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

# A 2000 by 1000 noise image from a fixed seed, under the name the parallel converters read,
# converted serially and by a thread team, which must write the same bytes; one conversion
# straight from a pipe; and PNG previews where netpbm is installed. Into demo/, where it replaces
# its own files of an earlier run and leaves any other file alone.
DEMO_FILES := 2000x1000.ppm gray_grayseq.ppm gray_grayomp.ppm pipe_gray.ppm 2000x1000.png \
	gray_grayseq.png
## builds the programs and converts a noise image with them in demo/
demo: programs
	@echo "demo: writes these files in demo/, replacing those of an earlier run; other files stay:"
	@echo "demo:   $(DEMO_FILES)"
	@mkdir -p demo && cd demo && rm -f $(DEMO_FILES)
	$(BIN)/noisegen --size 2000x1000 --seed 7 > demo/2000x1000.ppm
	$(BIN)/grayseq demo/2000x1000.ppm > demo/gray_grayseq.ppm
	cd demo && ../$(BIN)/grayomp > gray_grayomp.ppm
	cmp demo/gray_grayseq.ppm demo/gray_grayomp.ppm
	$(BIN)/noisegen --seed 1 | $(BIN)/grayseq - > demo/pipe_gray.ppm
	@echo "demo: demo/2000x1000.ppm     2000 by 1000 pixels of noise (noisegen --seed 7)"
	@echo "demo: demo/gray_grayseq.ppm  its gray image from grayseq; grayomp wrote the same bytes"
	@echo "demo:                        to demo/gray_grayomp.ppm"
	@echo "demo: demo/pipe_gray.ppm     noisegen --seed 1 | grayseq -"
	@if command -v pamscale > /dev/null && command -v pnmtopng > /dev/null; then \
	  for image in 2000x1000 gray_grayseq; do \
	    pamscale -width 500 demo/$$image.ppm | pnmtopng > demo/$$image.png || exit 1; \
	  done; \
	  echo "demo: demo/2000x1000.png, demo/gray_grayseq.png  previews 500 pixels wide"; \
	else \
	  echo "demo: no PNG previews: netpbm's pamscale and pnmtopng are not installed"; \
	fi

# The README's pictures in docs/, remade from fixed seeds: the same files every time (needs
# netpbm).
## remakes the README's pictures in docs/ with netpbm
pictures:
	@$(call configure,release,$(PICTURES_PACKAGES))
	cmake --build --preset release -j $(JOBS) --target programs
	bash docs/make-pictures.sh

# DESTDIR, where given, is put before every installed path, for staging (as in a package build).
## installs the programs, manual pages and README under DESTDIR and PREFIX
install: programs
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix $(PREFIX)

# The files that make install would install now, found by installing into a temporary folder,
# each removed where it stands (tools/uninstall.sh).
## removes from DESTDIR and PREFIX what make install installed there
uninstall: programs
	DESTDIR="$(DESTDIR)" bash tools/uninstall.sh build/release $(PREFIX)

# The Debian package build/package/p3gray_VERSION_ARCH.deb, tested and linted (packaging/).
.PHONY: package
## builds, tests and lints the Debian package (build/package)
package:
	@$(call need,$(PACKAGE_PACKAGES))
	bash packaging/package.sh $(JOBS)

# clang-tidy-14 and clang-format-14 over the tree, with the compile commands of the release build
# and, where clang++ can configure it, of the fuzz build, which alone compiles fuzz/.
.PHONY: lint
## clang-tidy-14 and clang-format-14 over the tree
lint:
	@$(call configure,release,$(LINT_PACKAGES)) > /dev/null
	@if command -v clang++ > /dev/null && ($(call configure,fuzz)) > /dev/null 2>&1; then \
	  bash tools/lint.sh $(JOBS) build/release build/fuzz; \
	else \
	  echo "lint: fuzz/ is not linted: the fuzz preset needs clang++ and its sanitizer runtimes"; \
	  bash tools/lint.sh $(JOBS) build/release; \
	fi

# The test suite in a coverage build, and gcovr's line and branch coverage of the programs' code.
.PHONY: coverage
## the test suite in a coverage build, and gcovr's coverage
coverage:
	@$(call configure,coverage,$(TEST_PACKAGES) gcovr=gcovr)
	bash tools/coverage.sh $(JOBS)

# Of demo/, only the files that make demo writes; the folder itself goes when nothing else is left.
## removes build/ and the files that make demo wrote in demo/
clean:
	rm -rf build
	@if [ -d demo ]; then \
	  echo "clean: removing make demo's files in demo/: $(DEMO_FILES)"; \
	  (cd demo && rm -f $(DEMO_FILES)) && rmdir --ignore-fail-on-non-empty demo; \
	fi
