# A thin wrapper over the CMake presets (see CMakePresets.json). Each target first has
# tools/setup.sh make sure of the Debian packages it needs.
.PHONY: all release dev demo test fuzz bench package package-windows install uninstall lint clean \
  windows arm64 armhf package-arm64 package-armhf

PREFIX ?= /usr/local
SETUP = @tools/setup.sh

# The configure steps print only what matters: a missing library says so on its own.
define build-release
	@cmake --preset release >/dev/null
	@cmake --build --preset release
endef
define build-dev
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev
endef

# The release programs, build/release/pelmar and build/release/pelmar-view.
all: release
release:
	$(SETUP) build
	$(build-release)

dev:
	$(SETUP) build tests images
	$(build-dev)

# The Windows programs, cross-compiled with mingw-w64: build/windows/pelmar.exe,
# build/windows/pelmar-check.exe and build/windows/pelmar-view.exe (see README.md, Windows).
define build-windows
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows
endef
windows:
	$(SETUP) build windows
	$(build-windows)

# The ARM Linux programs, cross-compiled with Debian's cross compilers into build/arm64/
# (64-bit ARM) and build/armhf/ (32-bit ARM), pelmar-view with PNG pages from the target's
# libansilove and libpng: tools/arm_sysroot.sh unpacks the target's packages into a sysroot
# of the build's own, build/sysroot/ARCH, and installs nothing (see README.md, Building).
define build-arm
	@tools/arm_sysroot.sh $(1) build/sysroot/$(1)
	@cmake --preset $(1) >/dev/null
	@cmake --build --preset $(1)
endef
arm64:
	$(SETUP) build arm64
	$(call build-arm,arm64)
armhf:
	$(SETUP) build armhf
	$(call build-arm,armhf)

# Runs the example in a fresh build/demo/ and shows what the run left.
demo:
	$(SETUP) build images
	$(build-release)
	@tools/demo.sh build/release example build/demo

# Every test under AddressSanitizer and UBSan; the runs at threaded sizes, the package and
# the install on the release build; the threaded code under ThreadSanitizer (build/tsan),
# where a race fails the test; the Windows programs' tests under wine; the ARM programs'
# tests and packages under qemu-user, in a namespace whose kernel hands ARM programs to
# qemu (tools/qemu_binfmt.sh); then each fuzz target for a while (longer in CI).
test:
	$(SETUP) build tests images fuzzing packaging windows arm64 armhf
	$(build-dev)
	$(build-release)
	$(build-windows)
	$(call build-arm,arm64)
	$(call build-arm,armhf)
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan
	@ctest --preset dev
	@ctest --preset release
	@ctest --preset tsan
	@ctest --preset windows -j 6
	@tools/qemu_binfmt.sh arm64 build/sysroot/arm64 ctest --preset arm64 -j 4
	@tools/qemu_binfmt.sh armhf build/sysroot/armhf ctest --preset armhf -j 4
	@fuzz/run.sh $(if $(CI),30,5)

FUZZ_SECONDS ?= 60
fuzz:
	$(SETUP) build fuzzing
	@fuzz/run.sh $(FUZZ_SECONDS)

# Times the program, on all cores and on two, against two shell pipelines doing the same
# job (one of them on all cores) and against the file I/O its design needs, on generated
# board lists of up to 10,000,000 lines, and three costly settings against ordinary twins
# (about four minutes, about 6 GB free under build/bench/). See README.md, Performance.
bench:
	$(SETUP) build bench
	$(build-release)
	@sh bench/run.sh build/release

# The Debian package build/package/pelmar_VERSION_ARCH.deb, checked by lintian.
package:
	$(SETUP) build images packaging
	$(build-release)
	@tools/package.sh build/release build/package

# The ARM packages build/package/pelmar_VERSION_arm64.deb and pelmar_VERSION_armhf.deb, checked
# by lintian.
package-arm64:
	$(SETUP) build arm64 packaging
	$(call build-arm,arm64)
	@tools/package.sh build/arm64 build/package
package-armhf:
	$(SETUP) build armhf packaging
	$(call build-arm,armhf)
	@tools/package.sh build/armhf build/package

# The Windows zip build/package/pelmar-VERSION-win64.zip: the three programs, README.txt,
# LICENSE.txt and the example folder (see README.md, Windows).
package-windows:
	$(SETUP) build windows
	$(build-windows)
	@tools/package_windows.sh build/windows build/package

# Installs the release build under $(PREFIX): bin/, share/man/man1/, share/doc/pelmar/;
# with DESTDIR, under $(DESTDIR)$(PREFIX), for a package or a staging tree. The list of the
# files written, as they are on the disk (DESTDIR included, which CMake's own list leaves
# out), is kept as $(INSTALLED) for uninstall, after a line naming the DESTDIR and a line
# "# FOLDER=..." for each folder the install made (packaging would overwrite CMake's list
# in build/release/). An install over an earlier one with the same DESTDIR keeps the
# folders that the earlier one made.
INSTALLED ?= build/installed-files.txt
install:
	$(SETUP) build
	$(build-release)
	@rm -f "$(INSTALLED).folders"
	@DESTDIR="$(DESTDIR)" PELMAR_NEW_FOLDERS="$(INSTALLED).folders" \
	  cmake --install build/release --prefix "$(PREFIX)"
	@{ printf '# DESTDIR=%s\n' "$(DESTDIR)" && \
	  { if [ "$$(sed -n 1p "$(INSTALLED)" 2>/dev/null)" = "# DESTDIR=$(DESTDIR)" ]; then \
	      sed -n 's/^# FOLDER=//p' "$(INSTALLED)"; fi; \
	    cat "$(INSTALLED).folders"; } | sort -u | sed 's/^/# FOLDER=/' && \
	  DESTDIR="$(DESTDIR)" awk '{ print ENVIRON["DESTDIR"] $$0 }' build/release/install_manifest.txt; \
	} >"$(INSTALLED).new" && mv "$(INSTALLED).new" "$(INSTALLED)" && rm -f "$(INSTALLED).folders"

# Removes what the last install wrote, where it wrote it, and the folders it made once
# they are empty, and nothing else. A DESTDIR given here must be the one the last install
# had.
uninstall:
	@cmake -DMANIFEST="$(INSTALLED)" $(if $(DESTDIR),-DDESTDIR="$(DESTDIR)") -P cmake/uninstall.cmake

# clang-tidy with the checks of .clang-tidy on every source of src/ and fuzz/; any
# finding fails.
lint:
	$(SETUP) build tests images lint
	@cmake -S . -B build/lint -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
	  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	@tools/lint.sh build/lint

clean:
	rm -rf build
