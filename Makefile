# A thin wrapper over the CMake presets; see README.md.
#   make run      the program alone (preset program: no tests, nothing but a compiler, CMake,
#                 Ninja and po4a needed), then starts it; ARGS are passed on: make run ARGS=--help.
#                 It builds everything that is installed (the key tester and the manual pages
#                 too), so that cmake --install build/program works right after it.
#   make test     the Debian packages of the tests (.ci/packages), then every test
#   make install  installs the program; PREFIX (default /usr/local) and DESTDIR are honoured
#   make package  the Debian package, in build/packages/
#   make package-windows  the Windows packages, in build/windows/: a ZIP archive and an installer
#                 (first the Debian packages it needs, MinGW-w64 and NSIS: .ci/packages windows)
#   make web      the web page, in build/web/page/ (Emscripten, through emcmake)
#   make update-po  after a change of the manual page: brings its translations (doc/po) up to
#                 date, marking what is to be translated (doc/translations, po4a)
.PHONY: all build program run test packages sanitize bench fuzz install package package-windows \
        web clean update-po

PREFIX ?= /usr/local

all: build

build:
	@test -f build/default/build.ninja || cmake --preset default
	cmake --build --preset default

program:
	@test -f build/program/build.ninja || cmake --preset program
	cmake --build --preset program

run: program
	./build/program/spulenlauf $(ARGS)

packages:
	.ci/packages test

test: packages
	@$(MAKE) --no-print-directory build
	ctest --preset default

sanitize: packages
	@test -f build/sanitize/build.ninja || cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

bench: build
	for b in build/default/bench/*_bench; do "$$b"; done

# Every fuzzer for 10 minutes (FUZZ_SECONDS), its corpus kept in build/fuzz/corpus (.ci/fuzz).
fuzz: export FUZZ_SECONDS := $(or $(FUZZ_SECONDS),600)
fuzz: export FUZZ_CORPUS_DIR := $(or $(FUZZ_CORPUS_DIR),$(CURDIR)/build/fuzz/corpus)
fuzz:
	.ci/fuzz

install: program
	DESTDIR="$(DESTDIR)" cmake --install build/program --prefix "$(PREFIX)"

package: program
	cpack --preset deb

package-windows:
	.ci/packages windows
	@test -f build/windows/build.ninja || cmake --preset windows
	cmake --build --preset windows
	cpack --preset windows

clean:
	rm -rf build

update-po:
	doc/translations update

# The web page in build/web/page (see README.md). Emscripten's tools run on Debian's node modules.
web: export NODE_PATH := $(or $(NODE_PATH),/usr/share/nodejs)
web:
	@test -f build/web/build.ninja || emcmake cmake --preset web
	cmake --build --preset web
