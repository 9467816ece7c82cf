# A thin door to CMake: every rule here is a preset of CMakePresets.json.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
BIN := build/release/bin

FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 1

.PHONY: all build programs test test-release test-sanitize test-portable test-tsan fuzz demo pictures install clean

all: build

# Configures a preset's build folder. One that an older checkout configured for another generator
# than the presets' Ninja is configured afresh, since CMake cannot switch a folder's generator.
configure = if [ -f build/$(1)/CMakeCache.txt ] && \
	  ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$$' build/$(1)/CMakeCache.txt; then \
	  cmake --preset $(1) --fresh; else cmake --preset $(1); fi

# Runs ctest with the arguments $(2) on the build folder $(1), then lists the tests it skipped, each
# reason once (tools/skipped.sh, from ctest's JUnit report); the status stays ctest's.
ctest_run = (echo "ctest $(2)"; report="$(abspath $(1))/Testing/Temporary/junit.xml"; \
	  rm -f "$$report"; ctest $(2) --output-junit "$$report"; status=$$?; \
	  bash tools/skipped.sh "$$report"; exit $$status)

build:
	@$(call configure,release)
	cmake --build --preset release -j $(JOBS)

# The ten programs alone, without the tests and benchmarks.
programs:
	@$(call configure,release)
	cmake --build --preset release -j $(JOBS) --target programs

# The whole suite, in the release build and again under AddressSanitizer and UBSan; then the race
# check of the parallel converters under ThreadSanitizer, where clang is installed.
test: test-release test-sanitize test-tsan

test-release: build
	@$(call ctest_run,build/release,--preset release -j $(JOBS))

test-sanitize:
	@$(call configure,sanitize)
	cmake --build --preset sanitize -j $(JOBS)
	@$(call ctest_run,build/sanitize,--preset sanitize -j $(JOBS))

# The suite once more with the reader's portable kernel alone, as on a processor without the
# vector kernels.
test-portable:
	@$(call configure,portable)
	cmake --build --preset portable -j $(JOBS)
	@$(call ctest_run,build/portable,--preset portable -j $(JOBS))

# The suite cross-built with Debian's cross compilers and multiarch GoogleTest (the toolchain files
# in cmake/toolchains/): for aarch64 and s390x (big-endian), run under qemu-user, and for 32-bit
# x86 (i686), run natively. One target alone: make test-cross-s390x.
CROSS_TARGETS := aarch64 s390x i686
.PHONY: test-cross $(addprefix test-cross-,$(CROSS_TARGETS))
test-cross: $(addprefix test-cross-,$(CROSS_TARGETS))

$(addprefix test-cross-,$(CROSS_TARGETS)): test-cross-%:
	@$(call configure,cross-$*)
	cmake --build --preset cross-$* -j $(JOBS)
	@$(call ctest_run,build/cross-$*,--preset cross-$* -j $(JOBS))

# The benchmarks of the release build (bench/run.sh says what they are; BENCH_QUICK=1 for a short
# smoke run). Results in build/bench/results.
.PHONY: bench
bench: build
	bash bench/run.sh

test-tsan:
	@if command -v clang++ >/dev/null; then \
	  $(call configure,tsan) && cmake --build --preset tsan -j $(JOBS) && \
	  $(call ctest_run,build/tsan,--preset tsan -j 4); \
	else \
	  echo "test-tsan: skipped: the race check needs clang++ with libomp"; \
	fi

# The fuzz targets (clang and libFuzzer), FUZZ_SECONDS each, in FUZZ_JOBS processes each.
fuzz:
	@$(call configure,fuzz)
	cmake --build --preset fuzz -j $(JOBS)
	fuzz/run.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

# A 2000 by 1000 noise image from a fixed seed, under the name the parallel converters read,
# converted serially and by a thread team, which must write the same bytes; one conversion
# straight from a pipe; and PNG previews where netpbm is installed. Into demo/, where it replaces
# its own files of an earlier run and leaves any other file alone.
DEMO_FILES := 2000x1000.ppm gray_grayseq.ppm gray_grayomp.ppm pipe_gray.ppm 2000x1000.png \
	gray_grayseq.png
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
pictures: programs
	bash docs/make-pictures.sh

install: programs
	cmake --install build/release --prefix $(PREFIX)

# The Debian package build/package/p3gray_VERSION_ARCH.deb, tested and linted (packaging/).
.PHONY: package
package:
	bash packaging/package.sh $(JOBS)

# clang-tidy-14 and clang-format-14 over the tree, with the compile commands of the release build
# and, where clang++ can configure it, of the fuzz build, which alone compiles fuzz/.
.PHONY: lint
lint:
	@$(call configure,release) > /dev/null
	@if command -v clang++ > /dev/null && ($(call configure,fuzz)) > /dev/null 2>&1; then \
	  bash tools/lint.sh $(JOBS) build/release build/fuzz; \
	else \
	  echo "lint: fuzz/ is not linted: the fuzz preset needs clang++ and its sanitizer runtimes"; \
	  bash tools/lint.sh $(JOBS) build/release; \
	fi

# The test suite in a coverage build, and gcovr's line and branch coverage of the programs' code.
.PHONY: coverage
coverage:
	@$(call configure,coverage)
	bash tools/coverage.sh $(JOBS)

clean:
	rm -rf build demo
