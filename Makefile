# The two set-up commands: `make run` and `make test`. Both install whatever
# Debian packages are missing first (scripts/install-deps).
BUILD   ?= build
JOBS    ?= $(shell nproc)
GEN     := -G Ninja

.PHONY: all deps test run install bench build-release clean

all: build-release

deps:
	@scripts/install-deps

# Tests build under AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	@cmake -S . -B $(BUILD)/test $(GEN) -DCMAKE_BUILD_TYPE=Debug -DHW_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/test -j $(JOBS)
	@cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS) --timeout 900

build-release: deps
	@cmake -S . -B $(BUILD)/release $(GEN) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS)

# Starts Huewright (under a private Xvfb, with a picture of its main window
# under $(BUILD)/release, when there is no display).
run: build-release
	@tools/run/run-huewright $(BUILD)/release

# Installs the program, its help pages, region files, desktop entry and icon
# under PREFIX.
PREFIX ?= /usr/local
install: build-release
	@cmake --install $(BUILD)/release --prefix $(PREFIX)

bench: build-release

clean:
	rm -rf $(BUILD)
