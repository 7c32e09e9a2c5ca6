# A thin wrapper over the CMake presets (see CMakePresets.json).
.PHONY: demo test fuzz bench install release dev clean tools-build tools-test

PREFIX ?= /usr/local

define require
	@command -v $(1) >/dev/null 2>&1 || { echo "pelmar: $(1) is missing; install the Debian packages: $(2)"; exit 1; }
endef

tools-build:
	$(call require,cmake,cmake)
	$(call require,ninja,ninja-build)
	$(call require,g++,g++)

tools-test: tools-build
	@test -f /usr/include/gtest/gtest.h || { echo "pelmar: GoogleTest is missing; install the Debian packages: libgtest-dev"; exit 1; }

release: tools-build
	@cmake --preset release >/dev/null
	@cmake --build --preset release

dev: tools-test
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev

# Runs the example in a fresh build/demo/ and shows what the run left.
demo: release
	@tools/demo.sh build/release example build/demo

# Every test under the sanitizers, then each fuzz target for a while (longer in CI). The
# release build is there for the runs under an address-space limit, which the sanitizer's
# own reservations would not fit into.
test: dev release
	@ctest --preset dev
	@$(if $(CI),fuzz/run.sh 30,FUZZ_OPTIONAL=1 fuzz/run.sh 5)

FUZZ_SECONDS ?= 60
fuzz: tools-build
	@fuzz/run.sh $(FUZZ_SECONDS)

# Times the program, on all cores and on two, against two shell pipelines doing the same
# job (one of them on all cores) and against the file I/O its design needs, on generated
# board lists of up to 10,000,000 lines, and three costly settings against ordinary twins
# (about four minutes, about 6 GB free under build/bench/). See README.md, Performance.
bench: release
	$(call require,mawk,mawk)
	@sh bench/run.sh build/release

# Installs the release build under $(PREFIX): bin/, share/man/man1/, share/doc/pelmar/examples/.
install: release
	@cmake --install build/release --prefix "$(PREFIX)"

clean:
	rm -rf build
