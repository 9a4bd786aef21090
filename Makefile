# SPDX-License-Identifier: MIT
# Quick start: `make run` builds and starts Joinkit; `make test` builds and runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
# What make install and make package take: a stripped release build with the
# hardening flags, and no tests.
RELEASE_BUILD ?= build-release
FUZZ_BUILD ?= build-fuzz
# `make run` starts the program here, so TAVIX.APP lands in the build folder.
RUN_DIR ?= $(BUILD)/run
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build run test asan-test bench install uninstall package clean

all: build

PREREQS = @for tool in cmake c++ make; do command -v $$tool >/dev/null 2>&1 || \
	  { echo "joinkit: '$$tool' is missing; install it with: apt-get install g++ make cmake"; exit 1; }; done

# Fails with the configure step's one line when test tools are missing. A
# build folder that had them missing is configured again first, so installing
# what the line names is all it takes.
TEST_PREREQS = @if [ -f $(1)/missing-test-packages ]; then \
	  cmake -S . -B $(1) >/dev/null 2>&1 || cmake -S . -B $(1) >/dev/null; fi; \
	if [ -f $(1)/missing-test-packages ]; then cat $(1)/missing-test-packages >&2; exit 1; fi

$(BUILD)/Makefile:
	$(PREREQS)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/Makefile
	@cmake --build $(BUILD) -j $(JOBS)

# A fresh machine has no locale set, and the C locale shows 7-bit stand-ins
# for the screen's glyphs; C.UTF-8 is built into the C library.
run: $(BUILD)/Makefile
	@cmake --build $(BUILD) -j $(JOBS) --target joinkit
	@mkdir -p $(RUN_DIR)
	@cd $(RUN_DIR) && if [ "$$(locale charmap 2>/dev/null)" != UTF-8 ]; then \
	  echo "joinkit: the locale is not UTF-8, so make run uses C.UTF-8 to show the screen's real glyphs"; \
	  export LC_ALL=C.UTF-8; fi; \
	  "$(abspath $(BUILD))/joinkit"; status=$$?; \
	  if [ $$status = 0 ]; then echo "The application is in $(RUN_DIR)/TAVIX.APP"; fi; exit $$status

test: $(BUILD)/Makefile
	$(call TEST_PREREQS,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The leak check runs with the unit and pty tests. In tmux a program that
# ends by a hangup can be sent SIGCONT while LeakSanitizer's exit-time check
# has it stopped; the check then never ends and spins, so the end-to-end runs
# keep every other sanitizer check but that one.
asan-test:
	$(PREREQS)
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DJOINKIT_SANITIZE=ON
	$(call TEST_PREREQS,$(ASAN_BUILD))
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 && \
	  ctest --output-on-failure -j $(JOBS) -LE e2e && \
	  ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j 2 -L e2e

bench:
	$(PREREQS)
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJOINKIT_BENCH=ON
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target joinkit_session_bench joinkit_paste_bench
	@$(BENCH_BUILD)/bench/joinkit_session_bench --doc docs/benchmarks.md \
	  --commit "$$(git rev-parse --short HEAD 2>/dev/null || echo 'an unnamed build')$$(git diff --quiet HEAD -- . ':!docs' 2>/dev/null || echo ' with changes')"
	@$(BENCH_BUILD)/bench/joinkit_paste_bench --doc docs/benchmarks.md

$(RELEASE_BUILD)/Makefile:
	$(PREREQS)
	@cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DJOINKIT_TESTS=OFF -DJOINKIT_HARDENING=ON

# The program, its manual page, a README for its user and the licence under
# $(DESTDIR)$(PREFIX).
install: $(RELEASE_BUILD)/Makefile
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)
	@packaging/install install $(RELEASE_BUILD) "$(DESTDIR)" "$(PREFIX)"

# Takes away what `make install` put there for the same PREFIX and DESTDIR,
# and the folders it made once they are empty.
uninstall: $(RELEASE_BUILD)/Makefile
	@cmake --build $(RELEASE_BUILD) -j $(JOBS) >/dev/null
	@packaging/install uninstall $(RELEASE_BUILD) "$(DESTDIR)" "$(PREFIX)"

# The Debian package, in $(RELEASE_BUILD); the tools it needs are checked first.
package:
	@packaging/build-deb check
	@$(MAKE) --no-print-directory $(RELEASE_BUILD)/Makefile
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)
	@packaging/build-deb $(RELEASE_BUILD)

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD)
