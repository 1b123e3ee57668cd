# The two commands: `make play` and `make test`. Both install what the machine lacks first.
JOBS ?= $(shell nproc)
RELEASE := build/release
DEBUG := build/debug-asan
BENCH := build/bench
FUZZ := build/fuzz
TSAN := build/tsan
RUN := build/run

# What a user reads: no directory lines from the sub-makes, and CMake's checks only on the
# first configure.
MAKEFLAGS += --no-print-directory
QUIET_CMAKE := > /dev/null

.PHONY: all deps configure-release configure-debug build-release build-debug quorvex test tsan play bench fuzz clean

all: build-release

deps:
	@./scripts/install-deps.sh

# The release tree builds the benchmarks too (without running them), so that a change that
# breaks one is seen by `make test`. It builds the end-to-end tests and those of the rasterizer
# and the device; the other unit tests are built and run in the sanitizer tree, which checks
# them further, and in the release tree only on request (cmake --build build/release --target
# test_NAME).
RELEASE_OPTIONS := -DQUORVEX_BENCH=ON -DQUORVEX_UNIT_TESTS=OFF
CONFIGURE_RELEASE = if [ -f $(RELEASE)/CMakeCache.txt ]; then cmake -S . -B $(RELEASE) $(RELEASE_OPTIONS) $(QUIET_CMAKE); \
	else cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release $(RELEASE_OPTIONS); fi
CONFIGURE_DEBUG = if [ -f $(DEBUG)/CMakeCache.txt ]; then cmake -S . -B $(DEBUG) $(QUIET_CMAKE); \
	else cmake -S . -B $(DEBUG) -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_SANITIZE=ON; fi

configure-release: deps
	@$(CONFIGURE_RELEASE)

configure-debug: deps
	@$(CONFIGURE_DEBUG)

build-release: configure-release
	@cmake --build $(RELEASE) -j $(JOBS)

# Only the game: what `make play` needs, without building every test first.
quorvex: configure-release
	@cmake --build $(RELEASE) -j $(JOBS) --target quorvex

build-debug: configure-debug
	@cmake --build $(DEBUG) -j $(JOBS)

# Every test: the end-to-end tests in a release build and under ASan and UBSan, the unit tests
# under the sanitizers (the rasterizer's and the device's in both). Each phase is timed; the
# run ends with one line a phase (also when one fails), kept in $(PHASES).
PHASES := build/test-phases.txt
PHASE = @./scripts/phase.sh $(PHASES)
SANITIZER_OPTIONS := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test: deps
	@mkdir -p build && : > $(PHASES)
	$(PHASE) "configure release" sh -c '$(CONFIGURE_RELEASE)'
	$(PHASE) "format check" ctest --test-dir $(RELEASE) --output-on-failure --no-tests=error -R '^format_check$$'
	$(PHASE) "build release" cmake --build $(RELEASE) -j $(JOBS)
	$(PHASE) "tidy check" env TIDY_JOBS=$(JOBS) ctest --test-dir $(RELEASE) --output-on-failure --no-tests=error -R '^tidy_check$$'
	$(PHASE) "release suite" ctest --test-dir $(RELEASE) --output-on-failure -j $(JOBS) -LE style
	$(PHASE) "configure sanitizer" sh -c '$(CONFIGURE_DEBUG)'
	$(PHASE) "build sanitizer" cmake --build $(DEBUG) -j $(JOBS)
	$(PHASE) "sanitizer suite" env $(SANITIZER_OPTIONS) ctest --test-dir $(DEBUG) --output-on-failure -j $(JOBS)
	@./scripts/phase.sh --report $(PHASES)

# The rasterizer's tests and the end-to-end tests under ThreadSanitizer, with the drawing
# on eight threads; a reported race fails the run. Kept out of `make test` for its time.
TSAN_TESTS := tests/platform/d3d8/raster/test_raster tests/platform/d3d8/test_platform_d3d8 tests/e2e/test_e2e_engine \
	tests/e2e/test_e2e_game
tsan: deps
	@if [ -f $(TSAN)/CMakeCache.txt ]; then cmake -S . -B $(TSAN) $(QUIET_CMAKE); \
	else cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_TSAN=ON; fi
	@cmake --build $(TSAN) -j $(JOBS) --target quorvex $(notdir $(TSAN_TESTS))
	@set -e; for test in $(TSAN_TESTS); do \
		echo "== $$test"; \
		(cd $(TSAN)/$$(dirname $$test) && QUORVEX_HOST=headless QUORVEX_RASTER_THREADS=8 QUORVEX_E2E_TIMEOUT_SCALE=8 \
			TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ./$$(basename $$test) --gtest_brief=1); \
	done

# Builds the game and its data, then runs it in a window from its own run directory, which
# it first records as the game's base directory, as an installer would.
play: quorvex
	@mkdir -p $(RUN)
	@# Compiled scripts are a cache of the texts; drop them so edited scripts take effect.
	@find $(RUN) -iname '*.quib' -delete
	@# The data set is generated into the build tree by the quorvex_data target.
	@cmake --build $(RELEASE) -j $(JOBS) --target quorvex_data
	@cp -r $(RELEASE)/run/. $(RUN)/
	@cd $(RUN) && $(CURDIR)/$(RELEASE)/game/quorvex --install > /dev/null
	@cd $(RUN) && $(CURDIR)/$(RELEASE)/game/quorvex

bench:
	@./scripts/install-deps.sh bench
	cmake -S . -B $(BENCH) -DCMAKE_BUILD_TYPE=Release -DQUORVEX_BENCH=ON -DQUORVEX_TESTS=OFF
	cmake --build $(BENCH) -j $(JOBS)
	@./scripts/run-benchmarks.sh $(BENCH)

# FUZZ_SECONDS: the budget of each target (default in scripts/run-fuzzers.sh).
fuzz:
	@./scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_FUZZ=ON -DQUORVEX_TESTS=OFF
	cmake --build $(FUZZ) -j $(JOBS) --target quorvex_fuzzers
	@./scripts/run-fuzzers.sh $(FUZZ)

clean:
	rm -rf build
