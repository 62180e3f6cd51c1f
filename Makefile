# Thin front over CMake + Ninja. Every target first makes sure the packages are installed.
JOBS        ?= 2
BUILD       ?= build
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
FUZZ_TIME   ?= 60
PHASE_LOG   ?= $(CURDIR)/.make-phases
CMAKE_FLAGS ?=
# WERROR=ON makes every compiler and linker warning an error (CI builds with it).
WERROR     ?= OFF

.PHONY: all setup build build-asan test test-asan ctest-normal ctest-asan run bench install uninstall deb clean fuzz \
        format format-check

all: build

PHASE := ./scripts/phase

setup:
	@$(PHASE) setup ./scripts/setup

$(BUILD)/build.ninja: | setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOR_WERROR=$(WERROR) $(CMAKE_FLAGS)

$(ASAN_BUILD)/build.ninja: | setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUOR_SANITIZE=ON -DQUOR_WERROR=$(WERROR) $(CMAKE_FLAGS)

# libFuzzer needs clang; the whole tree is instrumented, only the fuzz targets are built.
$(FUZZ_BUILD)/build.ninja: | setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUOR_FUZZ=ON -DQUOR_TESTS=OFF -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address -Wno-ambiguous-reversed-operator" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" $(CMAKE_FLAGS)

build: setup $(BUILD)/build.ninja
	@$(PHASE) build cmake --build $(BUILD) -j $(JOBS)

build-asan: setup $(ASAN_BUILD)/build.ninja
	@$(PHASE) build-asan cmake --build $(ASAN_BUILD) -j $(JOBS)

# Each half of the suite: one build and every test in it, unit, process, package, fuzz-corpus
# and browser tests alike (the sanitizer build makes no package). Both end with the time each
# phase took, also when one failed.
test:
	@$(call with_phase_report,ctest-normal)

test-asan:
	@$(call with_phase_report,ctest-asan)

ctest-normal: build
	@$(PHASE) test sh -c 'cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)'

ctest-asan: build-asan
	@$(PHASE) test-asan sh -c 'cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)'

with_phase_report = rm -f $(PHASE_LOG); QUOR_PHASE_LOG=$(PHASE_LOG) $(MAKE) --no-print-directory $(1); \
  status=$$?; echo "phase           time"; cat $(PHASE_LOG); exit $$status

# Fuzzes each target for FUZZ_TIME seconds, keeping its corpus under fuzz/corpus/<target>.
fuzz: setup $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	./fuzz/run $(FUZZ_BUILD) $(FUZZ_TIME)

# run-local sets up, configures (as $(BUILD)/build.ninja above) and builds itself.
run:
	JOBS=$(JOBS) ./scripts/run-local $(BUILD)

bench: build
	./bench/run-all $(BUILD)

# install writes $(BUILD)/install_manifest.txt, the list uninstall removes.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

uninstall:
	./packaging/uninstall $(BUILD)/install_manifest.txt

# The Debian package, in $(BUILD)/deb/.
deb: build
	./packaging/deb/build-deb $(BUILD) $(BUILD)/deb

# The C++ sources git knows, in the layout .clang-format describes.
CXX_SOURCES = git ls-files -z -- '*.cc' '*.h'
format:
	$(CXX_SOURCES) | xargs -0 clang-format -i

format-check:
	$(CXX_SOURCES) | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
