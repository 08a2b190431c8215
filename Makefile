# make run      install what building and running the Linux program needs, build it, and start it
# make test     install everything, check the house rules, build everything with
#               warnings as errors, and run every test
# make check    the house rules alone: includes point down a layer; the C++ files keep .clang-format's style
# make build    build without running
# make install  install the Linux program under PREFIX (default /usr/local; DESTDIR honoured)
# make dist     the Debian package, the Windows zip and the Windows installer, in build/dist

SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# WERROR=ON builds with warnings as errors (make test sets it); empty keeps what
# a build folder was configured with.
WERROR ?=
werror = $(if $(WERROR),-DBRIMVALE_WERROR=$(WERROR))

# Debian packages by purpose. RUN: build and run the Linux program. DIST: make
# the packages (with RUN). TEST: everything make test and make bench need
# (with RUN and DIST): test libraries, the Windows cross compilers and Wine,
# Xvfb and its tools, the validators, clang-format.
RUN_PKGS := cmake make g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev fonts-ipafont-gothic \
  vorbis-tools shared-mime-info desktop-file-utils libmpg123-dev qt6-translations-l10n \
  libglib2.0-dev
DIST_PKGS := $(RUN_PKGS) g++-mingw-w64-i686-posix python3 nsis dpkg-dev file
# CHECK: what make check needs by itself, apart from the other sets.
CHECK_PKGS := python3 clang-format
TEST_PKGS := $(DIST_PKGS) clang clang-format libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-ipafont \
  xvfb xauth xdotool imagemagick libglib2.0-bin appstream g++-mingw-w64-x86-64-posix wine64 locales \
  lame flac dbus-daemon gstreamer1.0-plugins-good

.PHONY: deps deps-run deps-dist deps-check build build-app build-linux build-fuzz build-win run install dist dist-deb \
  dist-win dist-screenshots check test test-linux test-asan test-tsan test-fuzz test-win test-dist bench fuzz clean

# Installs those of the given packages that are missing.
install_missing = @missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi

deps-run:
	$(call install_missing,$(RUN_PKGS))

deps-dist:
	$(call install_missing,$(DIST_PKGS))

deps:
	$(call install_missing,$(TEST_PKGS))

deps-check:
	$(call install_missing,$(CHECK_PKGS))

# The Linux program alone. A new build tree leaves the tests out (their
# libraries are not in RUN_PKGS); a tree that has them keeps them.
build-app: deps-run
	cmake --preset linux $(werror) $(if $(wildcard build/linux/CMakeCache.txt),,-DBRIMVALE_TESTS=OFF)
	cmake --build --preset linux -j $(JOBS) --target brimvale

build-linux: deps
	cmake --preset linux $(werror) -DBRIMVALE_TESTS=ON
	cmake --build --preset linux -j $(JOBS)

# The Windows program: the shipped 32-bit exe and the 64-bit one the tests run.
build-win: deps
	cmake --preset win32 $(werror)
	cmake --build --preset win32 -j $(JOBS)
	cmake --preset win64 $(werror)
	cmake --build --preset win64 -j $(JOBS)

build: build-linux build-win

run: build-app
	./build/linux/brimvale

# The installed program is stripped of its debugging information.
install: build-app
	DESTDIR="$(DESTDIR)" cmake --install build/linux --prefix "$(PREFIX)" --strip

# The Debian package from the Linux build; the zip and the installer from the
# 32-bit Windows build.
dist: dist-deb dist-win

dist-deb: deps-dist build-app
	rm -rf build/linux/cpack && mkdir -p build/dist
	cd build/linux && cpack -G DEB -B cpack
	cp build/linux/cpack/*.deb build/dist/

dist-win: deps-dist
	cmake --preset win32 $(werror)
	cmake --build --preset win32 -j $(JOBS) --target dist
	mkdir -p build/dist && cp build/win32/dist/*.zip build/win32/dist/*-setup.exe build/dist/

test-linux: build-linux
	ctest --preset linux -j $(JOBS)

# The core and Qt tests built with AddressSanitizer and UndefinedBehaviorSanitizer
# (leaks included). Not part of make test: its build alone takes about a
# quarter of an hour on two cores.
test-asan: deps
	cmake --preset linux-asan $(werror)
	cmake --build --preset linux-asan -j $(JOBS)
	ctest --preset linux-asan -j $(JOBS)

# The tests whose threads write to and drain the encoder's pipes (the pipes,
# several encoders at once, Stop, MP3 sources opened and streamed off the
# window's thread) built with ThreadSanitizer. Not part of make
# test: a build of its own.
test-tsan: deps
	cmake --preset linux-tsan $(werror)
	cmake --build --preset linux-tsan -j $(JOBS)
	ctest --preset linux-tsan -j $(JOBS)

# The fuzzers in a clang build of their own; the core they call is built with
# the same coverage and sanitizer instrumentation (fuzz/CMakeLists.txt).
build-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBRIMVALE_QT=OFF -DBRIMVALE_TESTS=OFF -DBRIMVALE_FUZZ=ON $(werror)
	cmake --build build/fuzz -j $(JOBS)

test-fuzz: build-fuzz
	cd build/fuzz && ctest --output-on-failure

# Each target runs FUZZ_SECONDS; the last line of each run ("DONE cov: ... ft: ...")
# gives its coverage.
FUZZ_SECONDS ?= 180
fuzz: build-fuzz
	for t in profile text args id3 ogg encoder_output mime_apps; do mkdir -p build/fuzz/corpus/$$t && \
	  ./build/fuzz/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 \
	    build/fuzz/corpus/$$t fuzz/corpus/$$t || exit 1; done

# The Windows tests under wine64 with Xvfb, through ctest: each entry in a
# fresh Wine prefix (tests/win32/wine-exec.sh, the preset's emulator).
test-win: build-win
	ctest --preset win64 -j $(JOBS)

# The packages: make install into a folder, the .deb installed and removed
# again on this machine, and the installer's 64-bit twin under wine64.
test-dist: deps dist
	cmake --preset win64 $(werror)
	cmake --build --preset win64 -j $(JOBS) --target dist
	tests/dist/run.sh

# The house rules: every include points down a layer, every C++ file is laid
# out as .clang-format says, and the README's package table is the Makefile's.
check: deps-check
	python3 tools/check_layers.py
	tools/check_format.sh
	python3 tools/check_packages.py

test: WERROR = ON
test: check test-linux test-fuzz test-win test-dist

# Screenshots of the installer's pages under wine64 (build/dist/screenshots).
dist-screenshots: deps
	cmake --preset win64
	cmake --build --preset win64 -j $(JOBS) --target dist
	tests/dist/installer_screenshots.sh

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBRIMVALE_BENCH=ON -DBRIMVALE_QT=ON -DBRIMVALE_TESTS=OFF
	cmake --build build/bench -j $(JOBS) --target brimvale_bench
	cmake --preset win32 && cmake --build --preset win32 -j $(JOBS) --target brimvale
	./build/bench/bench/brimvale_bench --benchmark_out=build/bench/core.json --benchmark_out_format=json
	./build/bench/bench/qt/brimvale_qt_bench --benchmark_out=build/bench/qt.json --benchmark_out_format=json
	cmake --preset win64 && cmake --build --preset win64 -j $(JOBS) --target brimvale_bench_win32
	bench/win32/run-wine.sh build/win64 | tee build/bench/wine.txt
	cmake --build --preset win64 -j $(JOBS) --target brimvale_bench_win32_mp3
	tests/win32/wine-exec.sh build/win64/brimvale_bench_win32_mp3.exe | grep '^mp3-gap' | tee build/bench/wine-mp3.txt
	cmake --build --preset win64 -j $(JOBS) --target brimvale_bench_win32_list
	tests/win32/wine-exec.sh build/win64/brimvale_bench_win32_list.exe | grep '^list' | tee build/bench/wine-list.txt
	python3 bench/report.py build/bench/core.json build/bench/qt.json build/bench/wine.txt build/bench/wine-mp3.txt \
	  build/win32/brimvale.exe

clean:
	rm -rf build

# The Windows settings benchmark under wine64: our profile and the settings
# store against GetPrivateProfileStringA/WritePrivateProfileStringA key by key.
.PHONY: bench-win
bench-win: deps
	cmake --preset win64
	cmake --build --preset win64 -j $(JOBS) --target brimvale_bench_win32
	bench/win32/run-wine.sh build/win64
