# A thin door to CMake: every rule here is a preset of CMakePresets.json.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
BIN := build/release/bin

.PHONY: all build programs test test-release test-sanitize demo pictures install clean

all: build

# Configures a preset's build folder. One that an older checkout configured for another generator
# than the presets' Ninja is configured afresh, since CMake cannot switch a folder's generator.
configure = if [ -f build/$(1)/CMakeCache.txt ] && \
	  ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$$' build/$(1)/CMakeCache.txt; then \
	  cmake --preset $(1) --fresh; else cmake --preset $(1); fi

build:
	@$(call configure,release)
	cmake --build --preset release -j $(JOBS)

# The ten programs alone, without the tests and benchmarks.
programs:
	@$(call configure,release)
	cmake --build --preset release -j $(JOBS) --target programs

# The whole suite, in the release build and again under AddressSanitizer and UBSan.
test: test-release test-sanitize

test-release: build
	ctest --preset release -j $(JOBS)

test-sanitize:
	@$(call configure,sanitize)
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# The generators make the demo's images under the names the converters read, and the converters
# turn them gray: grayseq the noise, grayomp the stripe pattern.
demo: programs
	@rm -rf demo && mkdir demo
	$(BIN)/noisegen > demo/imagen_ascii.ppm
	cd demo && ../$(BIN)/grayseq > gray_grayseq.ppm
	$(BIN)/stripegen > demo/2000x1000.ppm
	cd demo && ../$(BIN)/grayomp > gray_grayomp.ppm
	@echo "demo: the gray image of the noise demo/imagen_ascii.ppm is demo/gray_grayseq.ppm"
	@echo "demo: the gray image of the stripe pattern demo/2000x1000.ppm, computed by a thread team, is demo/gray_grayomp.ppm"

# The README's pictures in docs/, remade from the programs' output (needs netpbm).
pictures: programs
	bash docs/make-pictures.sh

install: programs
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build demo
