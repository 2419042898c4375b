# The two commands of the project: `make run` and `make test` (and `make bench`).
JOBS ?= $(shell nproc)
RUN_BUILD := build/release
TEST_BUILD := build/test

.PHONY: run test bench deps deps-run release web package clean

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

# The Debian package (build/package/kolibrimag06_*.deb), built with the distribution's own
# hardening flags.
package: deps-run
	@scripts/make-package build/package

# The magazine as a page (build/web/index.html and its files), with emscripten; the issue's
# files come from the release build.
web: release
	@scripts/install-deps web
	@scripts/web-build $(RUN_BUILD)/issue06 build/web-obj build/web

clean:
	rm -rf build
