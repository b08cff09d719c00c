# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup configure build run test clean sanitize tsan

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600

# Sanitizer builds in their own trees; each fails on any report
# (docs/development.md, "Sanitizers"). ThreadSanitizer programs read
# tests/tsan.supp by themselves.
sanitize:
	@$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF"

tsan:
	@$(MAKE) test BUILD=build-tsan CMAKE_FLAGS="-DQV_TSAN=ON -DQV_BUILD_BENCH=OFF"

clean:
	@rm -rf $(BUILD)
