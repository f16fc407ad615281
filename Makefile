# The two set-up commands: `make run` and `make test`. Both install whatever
# Debian packages are missing first (scripts/install-deps); `make test` the benchmarks' peers
# too, since clang-tidy reads the benchmarks, which include their headers.
BUILD   ?= build
JOBS    ?= $(shell nproc)
GEN     := -G Ninja
# Seconds each fuzz target runs inside `make test`, and under `make fuzz`.
FUZZ_TEST_SECONDS ?= 5
FUZZ_SECONDS      ?= 300
# Compiler warnings fail the build; WERROR=OFF builds with a newer compiler that warns where
# Debian 12's does not.
WERROR  ?= ON
CONFIG  := -DHW_WERROR=$(WERROR)
# The builds whose compile databases clang-tidy reads beside the test build's, for the sources
# the test build does not compile: the fuzz targets, and bench/ (a CMake list).
TIDY_ALSO := $(abspath $(BUILD)/fuzz);$(abspath $(BUILD)/bench-tidy)

.PHONY: all deps deps-bench test run install uninstall deb bench build-release configure-fuzz \
  build-fuzz build-tsan configure-bench-tidy fuzz tidy tidy-all clean

all: build-release

deps:
	@scripts/install-deps

deps-bench:
	@scripts/install-deps --bench

# Tests build under AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz targets are
# built first (clang, libFuzzer) so that ctest runs each one for a few seconds too, and so is
# the component's thread test under ThreadSanitizer, and the Debian packages, which a test
# installs, runs and removes (as root). clang-tidy reads the fuzz targets and bench/ through
# the fuzz build's and a configured benchmark build's compile databases (TIDY_ALSO).
test: deps-bench build-fuzz build-tsan deb configure-bench-tidy
	@cmake -S . -B $(BUILD)/test $(GEN) $(CONFIG) -DCMAKE_BUILD_TYPE=Debug -DHW_SANITIZE=ON \
	  -DHW_FUZZ_RUN_DIR=$(abspath $(BUILD)/fuzz) -DHW_FUZZ_SECONDS=$(FUZZ_TEST_SECONDS) \
	  -DHW_TSAN_RUN_DIR=$(abspath $(BUILD)/tsan) -DHW_DEB_DIR=$(abspath $(BUILD)/deb) \
	  -DHW_TIDY_ALSO="$(TIDY_ALSO)" >/dev/null
	@cmake --build $(BUILD)/test -j $(JOBS)
	@cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS) --timeout 900

build-release: deps
	@cmake -S . -B $(BUILD)/release $(GEN) $(CONFIG) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS)

configure-fuzz: deps
	@cmake -S . -B $(BUILD)/fuzz $(GEN) $(CONFIG) -DCMAKE_BUILD_TYPE=Debug -DHW_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null

build-fuzz: configure-fuzz
	@cmake --build $(BUILD)/fuzz -j $(JOBS) --target fuzz_targets

# The component and its thread test alone, under ThreadSanitizer.
build-tsan: deps
	@cmake -S . -B $(BUILD)/tsan $(GEN) $(CONFIG) -DCMAKE_BUILD_TYPE=Debug \
	  -DHW_SANITIZE_THREAD=ON >/dev/null
	@cmake --build $(BUILD)/tsan -j $(JOBS) --target tessaryxml_threads_test

# Runs every fuzz target for FUZZ_SECONDS, one after the other, growing its corpus in
# $(BUILD)/fuzz/corpus; `make fuzz FUZZ_SECONDS=3600` for a long run.
fuzz: build-fuzz
	@set -e; for target in $(BUILD)/fuzz/fuzz/fuzz_*; do \
	  name=$${target##*/fuzz_}; \
	  mkdir -p $(BUILD)/fuzz/corpus/$$name; \
	  echo "fuzz: $$name for $(FUZZ_SECONDS) s"; \
	  $$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -artifact_prefix=$(BUILD)/fuzz/crash-$$name- \
	    $(BUILD)/fuzz/corpus/$$name $$(find huewright platform tessaryxml -type d -path "*/fuzz/corpus/$$name"); \
	done

# Starts Huewright (under a private Xvfb, with a picture of its main window
# under $(BUILD)/release, when there is no display). Only what that needs is built: the
# program, the component and its registration tool, and the tool that takes the picture.
RUN_TARGETS := huewright tessaryxml regsvr window_shot
run: deps
	@cmake -S . -B $(BUILD)/release $(GEN) $(CONFIG) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS) --target $(RUN_TARGETS)
	@tools/run/run-huewright $(BUILD)/release

# Installs the program, its help pages, region files, desktop entry, icon, metainfo and
# manual pages, and the XML component, under PREFIX: the program and the shared libraries
# in its own folder, PREFIX/lib/huewright, its files in PREFIX/share/huewright. The
# component is registered in the system registry store of that prefix (/var/lib/tessary
# for /usr, PREFIX/var/lib/tessary for the others), unless DESTDIR stages the install.
PREFIX ?= /usr/local
install: deps
	@cmake -S . -B $(BUILD)/release $(GEN) $(CONFIG) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS)
	@cmake --install $(BUILD)/release

# Unregisters the component and removes every file the last `make install` wrote; after a
# staged install (DESTDIR=<stage> make install), the staged files alone.
uninstall:
	@cmake --build $(BUILD)/release --target uninstall

# The Debian packages (huewright, huewright-data, tessaryxml and their debug symbols) in
# $(BUILD)/deb, built by debhelper from a copy of the tree and checked by lintian.
deb: deps
	@HW_WERROR=$(WERROR) scripts/build-deb $(BUILD)/deb $(JOBS)

# The benchmark build, configured only (Release, as `make bench` builds it): clang-tidy reads
# bench/ through its compile database, and bench/ includes nothing a build generates.
configure-bench-tidy: deps-bench
	@cmake -S . -B $(BUILD)/bench-tidy $(GEN) $(CONFIG) -DCMAKE_BUILD_TYPE=Release \
	  -DHW_BUILD_BENCH=ON -DHW_BUILD_TESTS=OFF >/dev/null

# clang-tidy with the repository's checks over every source we compile: the test build's, the
# fuzz targets (through the fuzz build's database; configuring it is enough) and bench/.
# `make tidy` on the sources the last commit and the work since touched (as make test does),
# `make tidy-all` on every source.
tidy tidy-all: deps-bench configure-fuzz configure-bench-tidy
	@cmake -S . -B $(BUILD)/test $(GEN) $(CONFIG) -DCMAKE_BUILD_TYPE=Debug \
	  -DHW_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/test -j $(JOBS)
	@JOBS=$(JOBS) scripts/run-tidy $(BUILD)/test \
	  $(foreach dir,$(subst ;, ,$(TIDY_ALSO)),--also $(dir)) \
	  $(if $(filter tidy-all,$@),--all,--changed)

# Benchmarks: optimised build with the peers of scripts/bench-packages; each prints its
# figures, and a summary of every ratio against a peer closes the run.
bench: deps-bench
	@cmake -S . -B $(BUILD)/release $(GEN) $(CONFIG) -DCMAKE_BUILD_TYPE=Release \
	  -DHW_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS)
	@scripts/run-bench $(BUILD)/release/bench

clean:
	rm -rf $(BUILD)
