# The two commands of the project: `make run` and `make test` (and `make bench`).
JOBS ?= $(shell nproc)
RUN_BUILD := build/release
TEST_BUILD := build/test

.PHONY: run test bench deps deps-run release web clean

deps:
	@scripts/install-deps test

deps-run:
	@scripts/install-deps run

# The configurations are the presets of CMakePresets.json, each in build/<preset>.
$(RUN_BUILD)/build.ninja: | deps-run
	@cmake --preset release >/dev/null

$(TEST_BUILD)/build.ninja: | deps
	@cmake --preset test >/dev/null

release: deps-run $(RUN_BUILD)/build.ninja
	@cmake --build --preset release -j $(JOBS) --target issue06 kolibri

run: release
	@scripts/run-issue $(RUN_BUILD)

test: deps $(TEST_BUILD)/build.ninja
	@cmake --build --preset test -j $(JOBS)
	@ctest --preset test -j $(JOBS)

bench: deps-run
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/bench build/bench

# The magazine as a page (build/web/index.html and its files), with emscripten; the issue's
# files come from the release build.
WEB_BUILD := build/web-obj
web: release
	@scripts/install-deps web
	@emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLIBRI_TESTS=OFF \
	  -DKOLIBRI_ISSUE_DIR=$(abspath $(RUN_BUILD))/web-issue06 -DKOLIBRI_WEB_DIR=$(abspath build/web) >/dev/null
	@scripts/web-issue $(RUN_BUILD)/issue06 $(RUN_BUILD)/web-issue06
	@cmake --build $(WEB_BUILD) -j $(JOBS)

clean:
	rm -rf build
