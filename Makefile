# A thin door to CMake: every rule here is a preset of CMakePresets.json.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
BIN := build/release/bin

.PHONY: all build test test-release test-sanitize demo install clean

all: build

build:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# The whole suite, in the release build and again under AddressSanitizer and UBSan.
test: test-release test-sanitize

test-release: build
	ctest --preset release -j $(JOBS)

test-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

demo: build
	@rm -rf demo && mkdir demo
	cp tests/fixtures/colours_4x3.ppm demo/imagen_ascii.ppm
	cp tests/fixtures/colours_4x3.ppm demo/2000x1000.ppm
	cd demo && ../$(BIN)/grayseq > gray_grayseq.ppm
	@echo "demo: the gray image of demo/imagen_ascii.ppm is demo/gray_grayseq.ppm"
	cd demo && ../$(BIN)/grayomp > gray_grayomp.ppm
	@echo "demo: the gray image of demo/2000x1000.ppm, computed by a thread team, is demo/gray_grayomp.ppm"

install: build
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build demo
