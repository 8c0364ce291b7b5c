# Set-up and build entry points. `make run` and `make test` are the two the README gives.
DEBS := cmake ninja-build g++ clang pkg-config libclang-rt-14-dev \
	libsdl2-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev libopenjp2-7-dev libfreetype-dev \
	libogg-dev libvorbis-dev libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev \
	libpixman-1-dev librsvg2-bin clang-tidy fonts-liberation2 fonts-comic-neue fonts-dejavu-core

JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja
# The game and the test build: warnings are errors. The test build is clang's,
# with the sanitizers and libFuzzer's coverage: the tests and the fuzzers run
# the same libraries, built once. Its content is the release build's (the
# same bytes, made once; the tests still check that its own tools make them).
RELEASE_CONFIG := -DCMAKE_BUILD_TYPE=Release -DTESS_TESTS=OFF -DTESS_WERROR=ON
HOST_TOOLS := imagegen oggtone anic rezpack
TEST_CONFIG := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DTESS_SANITIZE=ON -DTESS_FUZZ=ON -DTESS_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
	-DTESS_HOST_TOOLS=$(CURDIR)/build/tools -DTESS_HOST_ASSETS=$(CURDIR)/build/assets
# A test folder configured with another compiler is made again.
# The release folder is configured only when it is not yet (as `make build`
# leaves it); its build files configure themselves again when a list changes.
RELEASE_CONFIGURED = grep -qs '^TESS_TESTS:BOOL=OFF' build/CMakeCache.txt && \
	grep -qs '^CMAKE_BUILD_TYPE:STRING=Release' build/CMakeCache.txt && \
	grep -qs '^TESS_WERROR:BOOL=ON' build/CMakeCache.txt && [ -f build/build.ninja ]
CONFIGURE_TEST = { grep -qs 'CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-test/CMakeCache.txt || rm -rf build-test; } && \
	{ $(RELEASE_CONFIGURED) || cmake -S . -B build $(CMAKE_GEN) $(RELEASE_CONFIG) >/dev/null; } && \
	cmake --build build -j $(JOBS) --target $(HOST_TOOLS) tess_content >/dev/null && \
	cmake -S . -B build-test $(CMAKE_GEN) $(TEST_CONFIG) >/dev/null

.PHONY: deps run build test test-build layers bench fuzz fuzz-ci gallery clean levels

deps:
	@missing=""; for p in $(DEBS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = "0" ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

build: deps
	@cmake -S . -B build $(CMAKE_GEN) $(RELEASE_CONFIG) >/dev/null
	@cmake --build build -j $(JOBS)

run: build
	./build/tessarine

test-build: deps
	@$(CONFIGURE_TEST)
	@cmake --build build-test -j $(JOBS)

# Only platform/ includes SDL, curl or POSIX headers; no library reaches a layer above it
# (nor a shell floor one above or beside it, by include or by call: each floor's
# library is linked whole over the floors below; nor a gameplay floor, by include
# or by a symbol its library uses); every source file is in the .clang-format
# style; clang-tidy finds nothing.
SHELL_FLOOR_LINKS = cmake --build build-test -j $(JOBS) --target shell_floor_links >/dev/null || \
	  { $(SHELL_FLOOR_WHY); exit 1; }; \
	  echo "Shell floors: every call links"
# After a failed build: says so when a shell floor's links are what broke.
SHELL_FLOOR_WHY = cmake --build build-test -j 1 --target shell_floor_links >/dev/null 2>&1 || \
	  { cmake --build build-test -j 1 --target shell_floor_links 2>&1 | grep -E "FAILED|undefined reference|error:"; \
	    echo "Shell floor break: a call above the floor that makes it (shell/CMakeLists.txt)"; }
layers: deps
	@./tools/check_layers.sh
	@./tools/check_format.sh
	@$(CONFIGURE_TEST)
	@$(SHELL_FLOOR_LINKS)
	@cmake --build build-test -j $(JOBS) --target gameplay >/dev/null
	@./tools/check_layers.sh --calls build-test
	@./tools/run_tidy.sh build-test $(JOBS)

# The checks of `layers` (the include check beside the build) and the test
# build; then, side by side, the short
# fuzz pass, the tests (CTest runs each test alone) and every test binary once
# whole, its tests shuffled (the seed is printed, a new one each run unless
# TEST_SHUFFLE_SEED is given); the logs of the two that run in the background
# are printed after CTest's. clang-tidy needs only the configured build: it
# runs beside the rest, at the lowest priority, so it takes the processors the
# build and the tests leave idle.
TEST_ENV = ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
test: deps
	@./tools/check_format.sh
	@$(CONFIGURE_TEST)
	@./tools/check_layers.sh >build-test/layers.log 2>&1 & layers=$$!; \
	nice -n 19 ./tools/run_tidy.sh build-test $(JOBS) >build-test/tidy.log 2>&1 & tidy=$$!; rc=0; \
	{ { cmake --build build-test -j $(JOBS) --target all shell_floor_links || { $(SHELL_FLOOR_WHY); false; }; } && \
	  echo "Shell floors: every call links" && \
	  ./tools/check_layers.sh --calls build-test; } || rc=1; \
	wait $$layers || rc=1; cat build-test/layers.log; \
	if [ $$rc = 0 ]; then \
	  { $(call FUZZ_RUN,$(FUZZ_CI_OPTIONS)); } >build-test/fuzz-ci.log 2>&1 & fuzz=$$!; \
	  $(TEST_ENV) TEST_SHUFFLE_SEED=$(TEST_SHUFFLE_SEED) ./tools/run_test_binaries.sh build-test $(JOBS) \
	    >build-test/test-binaries.log 2>&1 & bins=$$!; \
	  ( cd build-test && $(TEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600 ) || rc=1; \
	  wait $$fuzz || rc=1; cat build-test/fuzz-ci.log; \
	  wait $$bins || rc=1; cat build-test/test-binaries.log; \
	fi; \
	wait $$tidy || rc=1; cat build-test/tidy.log; exit $$rc

# Every career level from an empty data folder through the title and the
# globe (a lost level ends that run: the levels after it are played each by
# the developer start), then every casual town, played by the level player
# (a release build);
# then each level played again with a save in its middle, continued in the
# same run and in a new one (check_resume_levels.sh).
levels: build
	@cmake --build build -j $(JOBS) --target levelplayer
	@rc=0; rm -rf build/levels-rest; \
	./tools/levelplayer/run_levels.sh build/tessarine build/tools/levelplayer build/levels-career --career 1 35 || rc=1; \
	rest=$$(for l in $$(seq 1 35); do grep -q "^| career $$l |" build/levels-career/report.md 2>/dev/null || echo $$l; done); \
	if [ -n "$$rest" ]; then \
	  ./tools/levelplayer/run_each.sh build/tessarine build/tools/levelplayer build/levels-rest career $$rest || rc=1; \
	fi; \
	LEVELS_DATA_FROM=build/levels-career/data \
	  ./tools/levelplayer/run_levels.sh build/tessarine build/tools/levelplayer build/levels-casual --casual 1 6 || rc=1; \
	./tools/levelplayer/check_resume_levels.sh build/tessarine build/tools/levelplayer build/levels-resume \
	  build/levels-career/report.md $$( [ -f build/levels-rest/report.md ] && echo build/levels-rest/report.md) \
	  build/levels-casual/report.md || rc=1; \
	exit $$rc

bench: deps
	@cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTESS_TESTS=OFF -DTESS_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@# The blit ratio table comes last.
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && [ "$${b##*/}" != bench_blit ] && "$$b"; done; true
	@[ -x build-bench/bench/bench_blit ] && build-bench/bench/bench_blit; true

FUZZ_SECONDS ?= 60
# The CI pass is short and reproducible: a fixed seed, and each target stops
# at a fixed number of runs from its seeds or after a few seconds, whichever
# comes first. Targets run side by side.
FUZZ_CI_RUNS ?= 20000
FUZZ_CI_SECONDS ?= 15
FUZZ_JOBS ?= $(JOBS)
FUZZ_CI_OPTIONS = -seed=1 -runs=$(FUZZ_CI_RUNS) -max_total_time=$(FUZZ_CI_SECONDS)
FUZZ_BUILD = $(CONFIGURE_TEST) && cmake --build build-test -j $(JOBS) --target tess_fuzz
# Every fuzzer with the options $(1); one line per target with its runs and coverage.
FUZZ_RUN = tests/fuzz/run_fuzzers.sh build-test $(FUZZ_JOBS) $(1)

fuzz: deps
	@$(FUZZ_BUILD)
	@$(call FUZZ_RUN,-max_total_time=$(FUZZ_SECONDS))

# The short fuzz pass that `make test` runs before the unit tests.
fuzz-ci: deps
	@$(FUZZ_BUILD)
	@$(call FUZZ_RUN,$(FUZZ_CI_OPTIONS))

gallery: build
	@cmake --build build --target gallery

clean:
	rm -rf build build-test build-bench build-fuzz
