# Quick start: `make run` builds and starts Joinkit; `make test` builds and runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test asan-test bench clean

all: build

PREREQS = @for tool in cmake c++ make; do command -v $$tool >/dev/null 2>&1 || \
	  { echo "joinkit: '$$tool' is missing; install it with: apt-get install g++ make cmake"; exit 1; }; done

$(BUILD)/Makefile:
	$(PREREQS)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/Makefile
	@cmake --build $(BUILD) -j $(JOBS)

run: $(BUILD)/Makefile
	@cmake --build $(BUILD) -j $(JOBS) --target joinkit
	@$(BUILD)/joinkit

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan-test:
	$(PREREQS)
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DJOINKIT_SANITIZE=ON
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 && \
	  ctest --output-on-failure -j $(JOBS) -LE e2e && \
	  ctest --output-on-failure -j 2 -L e2e

bench:
	$(PREREQS)
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJOINKIT_BENCH=ON
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target joinkit_session_bench
	@$(BENCH_BUILD)/bench/joinkit_session_bench

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD)
