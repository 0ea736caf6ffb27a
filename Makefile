# make run: install what is missing, build, start the program.
# make test: install what is missing, build, run every test.
# make install PREFIX=/usr/local: build, then install for every user of the machine.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Extra CMake arguments, e.g. CMAKE_ARGS="-DFW_WERROR=ON"; given, they are applied to the build folder
# even when it is configured already.
CMAKE_ARGS ?=

.PHONY: all deps test-deps configure build run test bench install clean

all: build

deps:
	bash scripts/install-deps

test-deps:
	bash scripts/install-deps --test

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

# Re-applies CMAKE_ARGS to a folder configured before.
configure: $(BUILD)/build.ninja
	$(if $(strip $(CMAKE_ARGS)),cmake -S . -B $(BUILD) $(CMAKE_ARGS))

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/src/app/fenwick

test: test-deps configure
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && TZ=Asia/Shanghai LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	bash scripts/install-deps --bench
	@test -s $(BUILD)/bench/programs.txt || { echo "no benchmark programs in $(BUILD) (FW_BUILD_BENCH=OFF?)"; exit 1; }
	@failed=""; while read -r b; do \
	  echo "== $$b"; "$$b" </dev/null || failed="$$failed $$(basename "$$b")"; \
	done < $(BUILD)/bench/programs.txt; \
	/usr/bin/python3 bench/anchors/run.py $(BUILD) || failed="$$failed anchors"; \
	if [ -n "$$failed" ]; then echo "failed:$$failed"; exit 1; fi

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
