# The two commands of the README, and the developer's variants.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build bootstrap asan tsan bench fuzz clean

bootstrap:
	@./scripts/bootstrap

build: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja -DVORLA_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Installs what is missing, builds the program, vorla-cli and the engine (nothing else: no
# tests, no benchmarks) and starts the player.
run: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja -DVORLA_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vorla95_program vorla-cli vorla95
	@./scripts/run $(BUILD) $(ARGS)

# Installs what is missing, builds and runs every test.
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

asan:
	@$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DVORLA_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug"

tsan:
	@$(MAKE) test BUILD=build-tsan CMAKE_FLAGS="-DVORLA_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo"

bench:
	@./scripts/bootstrap --bench
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@./bench/run build-bench

fuzz:
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVORLA_FUZZ=ON -DBUILD_TESTING=OFF \
	  -DVORLA_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
