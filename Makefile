# Set-up and build entry points. `make run` and `make test` are the two the README gives.
DEBS := cmake ninja-build g++ clang pkg-config libclang-rt-14-dev \
	libsdl2-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev libopenjp2-7-dev libfreetype-dev \
	libogg-dev libvorbis-dev libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev \
	libpixman-1-dev librsvg2-bin fonts-liberation2 fonts-comic-neue fonts-dejavu-core

JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: deps run build test test-build bench fuzz fuzz-ci gallery clean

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
	@cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTESS_TESTS=OFF >/dev/null
	@cmake --build build -j $(JOBS)

run: build
	./build/tessarine

test-build: deps
	@cmake -S . -B build-test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESS_SANITIZE=ON >/dev/null
	@cmake --build build-test -j $(JOBS)

test: test-build fuzz-ci
	@cd build-test && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	@cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTESS_TESTS=OFF -DTESS_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@# The blit ratio table comes last.
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && [ "$${b##*/}" != bench_blit ] && "$$b"; done; true
	@[ -x build-bench/bench/bench_blit ] && build-bench/bench/bench_blit; true

FUZZ_SECONDS ?= 60
# The CI pass is reproducible: a fixed seed and a fixed number of runs from the seed corpus.
FUZZ_CI_RUNS ?= 20000
FUZZ_BUILD = cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESS_TESTS=OFF -DTESS_FUZZ=ON >/dev/null && \
	  cmake --build build-fuzz -j $(JOBS) --target tess_fuzz
# Runs every fuzzer with the options $(1) on a fresh working copy of its seeds; any finding fails, after all have run.
FUZZ_RUN = fail=0; for f in build-fuzz/tests/fuzz/fuzz_*; do [ -f "$$f" ] && [ -x "$$f" ] || continue; n=$$(basename "$$f"); \
	  rm -rf build-fuzz/corpus/$$n; mkdir -p build-fuzz/corpus/$$n; \
	  if [ -d tests/fuzz/corpus/$$n ]; then cp -r tests/fuzz/corpus/$$n/. build-fuzz/corpus/$$n/; fi; \
	  echo "== $$n"; if "$$f" $(1) -print_final_stats=0 -artifact_prefix=build-fuzz/$$n- \
	    build-fuzz/corpus/$$n >build-fuzz/$$n.log 2>&1; then tail -1 build-fuzz/$$n.log; \
	  else grep -m1 -E "ERROR|runtime error" build-fuzz/$$n.log; tail -25 build-fuzz/$$n.log; fail=1; fi; done; exit $$fail

fuzz: deps
	@$(FUZZ_BUILD)
	@$(call FUZZ_RUN,-max_total_time=$(FUZZ_SECONDS))

# The short fuzz pass that `make test` runs before the unit tests.
fuzz-ci: deps
	@$(FUZZ_BUILD)
	@$(call FUZZ_RUN,-seed=1 -runs=$(FUZZ_CI_RUNS))

gallery: build
	@cmake --build build --target gallery

clean:
	rm -rf build build-test build-bench build-fuzz
