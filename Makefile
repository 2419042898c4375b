# The two commands of the project: `make run` and `make test` (and `make bench`).
JOBS ?= $(shell nproc)
RUN_BUILD := build/release
TEST_BUILD := build/test

.PHONY: run test bench deps deps-run release clean

deps:
	@scripts/install-deps test

deps-run:
	@scripts/install-deps run

$(RUN_BUILD)/build.ninja: | deps-run
	@cmake -S . -B $(RUN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLIBRI_TESTS=OFF >/dev/null

$(TEST_BUILD)/build.ninja: | deps
	@cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOLIBRI_SANITIZE=ON -DKOLIBRI_WERROR=ON >/dev/null

release: deps-run $(RUN_BUILD)/build.ninja
	@ninja -C $(RUN_BUILD) -j $(JOBS) issue06 kolibri

run: release
	@scripts/run-issue $(RUN_BUILD)

test: deps $(TEST_BUILD)/build.ninja
	@ninja -C $(TEST_BUILD) -j $(JOBS)
	@cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps-run
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLIBRI_TESTS=OFF >/dev/null
	@ninja -C build/bench -j $(JOBS)
	@scripts/bench build/bench

clean:
	rm -rf build
