# `make run` starts Lumko, `make test` builds and runs every test. Both install what is
# missing first (Debian packages, through apt-get). Where make itself is missing, ./run and
# ./test install it and then call these.

BUILD     ?= build
PREFIX    ?= /usr/local
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN := -G Ninja
DEB_PACKAGES := cmake ninja-build g++ clang libclang-rt-14-dev make pkg-config \
  qt6-base-dev qt6-base-dev-tools libcups2-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev \
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-apps x11-utils imagemagick fonts-dejavu-core qt6-translations-l10n \
  xdg-utils desktop-file-utils shared-mime-info poppler-utils \
  dpkg-dev lintian appstream file man-db \
  libcmark-dev libqt6sql6-sqlite python3-html5lib

.PHONY: deps configure build run test install deb bench fuzz clean

deps:
	@scripts/install-deps --for "building, testing and running Lumko" $(DEB_PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target lumko lumko-nib
	@$(BUILD)/src/lumko

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# PREFIX=/usr/local unless given; DESTDIR stages the tree for a package.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package lumko_<version>_<arch>.deb, made by CPack in the build folder.
deb: build
	@cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/lumko_*.deb

bench: deps
	@cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DLUMKO_BUILD_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@scripts/run-benchmarks build-bench

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLUMKO_BUILD_UI=OFF -DLUMKO_BUILD_FUZZ=ON -DLUMKO_SANITIZE=address,undefined >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_nib fuzz_settings
	@scripts/run-fuzz build-fuzz $${FUZZ_SECONDS:-60}

clean:
	rm -rf $(BUILD) build-bench build-fuzz build-asan
