# A thin wrapper over the CMake presets; see README.md.
.PHONY: all build run test sanitize bench fuzz web clean

all: build

build:
	@test -f build/default/build.ninja || cmake --preset default
	cmake --build --preset default

run: build
	./build/default/spulenlauf

test: build
	ctest --preset default

sanitize:
	@test -f build/sanitize/build.ninja || cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

bench: build
	for b in build/default/bench/*_bench; do "$$b"; done

fuzz:
	@test -f build/fuzz/build.ninja || cmake --preset fuzz
	cmake --build --preset fuzz

clean:
	rm -rf build

# The web page in build/web/page (see README.md). Emscripten's tools run on Debian's node modules.
web: export NODE_PATH := $(or $(NODE_PATH),/usr/share/nodejs)
web:
	@test -f build/web/build.ninja || emcmake cmake --preset web
	cmake --build --preset web
