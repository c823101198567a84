# Corvelle: the few commands a developer needs. `make demo` and `make test`
# do all the set-up on a fresh Debian 12 machine.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)

# Where `make install` puts Corvelle; DESTDIR, when given, is put before it.
PREFIX ?= /usr/local

# Debian packages the project builds, tests, packages and benchmarks with:
# dpkg-dev computes the package's dependencies, desktop-file-utils checks the
# desktop entry, man-db and groff-base render the man pages in the tests.
PACKAGES := cmake ninja-build g++ make pkg-config \
            qt6-base-dev libgl-dev libjpeg62-turbo-dev libcli11-dev libexif-dev \
            libpng-dev libwebp-dev libgif-dev libheif-dev libtiff-dev \
            googletest libgtest-dev libgmock-dev libbenchmark-dev \
            fonts-dejavu-core python3 python3-pil \
            dpkg-dev desktop-file-utils man-db groff-base

.PHONY: all deps configure build test demo bench install package sanitize fuzz-deps fuzz \
        nogui-deps test-nogui clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  if [ "$$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi; \
	  $$SUDO apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y --no-install-recommends $$missing; \
	fi

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The demo needs the programs alone (it runs corvelle-cli): the tests and
# benchmarks are built by `make test` and `make bench`.
demo: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target programs
	@bash examples/make-demo.sh $(BUILD_DIR)

bench: build
	@bash bench/run.sh $(BUILD_DIR)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" --component corvelle

# The Debian package corvelle_VERSION_ARCH.deb, in the build folder.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# The engine, the codecs and corvelle-cli with their tests, built and run as
# on a machine without Qt: the window and the settings are left out, and
# CMake may not find Qt even where it is installed. NOGUI_FLAGS are added to
# the configuration (CI turns warnings into errors there).
NOGUI_DIR ?= build-nogui
NOGUI_FLAGS ?=
NOGUI_PACKAGES := $(filter-out qt6-base-dev libgl-dev,$(PACKAGES))

nogui-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(NOGUI_PACKAGES)"

test-nogui: nogui-deps
	cmake -S . -B $(NOGUI_DIR) -G Ninja -DCORVELLE_GUI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
	  $(NOGUI_FLAGS)
	cmake --build $(NOGUI_DIR) -j $(JOBS)
	cd $(NOGUI_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
# the first report ends the run.
SANITIZE_DIR ?= build-sanitize
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVELLE_BENCHMARKS=OFF \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)"
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan-suppressions.txt \
	  ctest --output-on-failure -j $(JOBS)

# The libFuzzer harnesses of fuzz/, built with Clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, each run for FUZZ_SECONDS from the seed corpora
# (fuzz/run.sh; heif-enc of libheif-examples makes the HEIF seeds); what
# they find is kept in FUZZ_DIR/findings/.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PACKAGES := clang libclang-rt-14-dev libheif-examples

fuzz-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(FUZZ_PACKAGES)"

fuzz: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DCORVELLE_FUZZERS=ON -DBUILD_TESTING=OFF -DCORVELLE_BENCHMARKS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh $(FUZZ_DIR)

clean:
	rm -rf $(BUILD_DIR) $(NOGUI_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
