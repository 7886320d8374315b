# The user's entry points. `make run` and `make test` are all a fresh machine needs.
.PHONY: setup run test bench fuzz tsan clean chat-demo

JOBS ?= $(shell nproc)
RUN_ARGS ?= --frames 300 --device sample/device-phone.json
# What `make run` builds: the runner, the backend and its content, and every program the README runs
# beside them from build/release (the demo test RunBuildsReadmePrograms holds the two together).
RUN_TARGETS := kxw_app kxw-sample-backend sample_server kxw-ar-push

setup:
	@./scripts/setup.sh

build/debug/build.ninja: CMakeLists.txt CMakePresets.json | setup
	@cmake --preset debug >/dev/null

build/release/build.ninja: CMakeLists.txt CMakePresets.json | setup
	@cmake --preset release >/dev/null

# The sample boots against its loopback backend (BACKEND_ARGS="--hotfix 4" and the like go to the backend;
# DATA_FROM=sample/devtools starts the data folder with that folder's files).
run: setup build/release/build.ninja
	@cmake --preset release >/dev/null
	@cmake --build build/release -j$(JOBS) --target $(RUN_TARGETS)
	BACKEND_ARGS="$(BACKEND_ARGS)" DATA_FROM="$(DATA_FROM)" ./scripts/run-sample.sh $(RUN_ARGS)

# A loopback chat server and the sample logged in to it.
chat-demo: setup build/release/build.ninja
	@cmake --preset release >/dev/null
	@cmake --build build/release -j$(JOBS) --target kxw_app kxw-chat-demo kxw-sample-backend sample_server
	RUNNER="./build/release/tools/kxw-chat-demo ./build/release/app/kxw sample" ./scripts/run-sample.sh --frames 150 --real-time

test: setup build/debug/build.ninja
	@cmake --preset debug >/dev/null
	@cmake --build build/debug -j$(JOBS)
	@ctest --preset debug

bench: setup build/release/build.ninja
	@cmake --preset release >/dev/null
	@cmake --build build/release -j$(JOBS)
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

tsan: setup
	@cmake --preset tsan >/dev/null
	@cmake --build build/tsan -j$(JOBS)
	@ctest --preset tsan

fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j$(JOBS)

clean:
	rm -rf build
