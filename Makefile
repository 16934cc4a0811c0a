# The two commands a newcomer needs: `make run` and `make test`.
# Both install the missing Debian packages first (apt-get as root; otherwise they print the line).

BUILD_DIR ?= build
JOBS ?= $(shell nproc)

# Building and running.
RUN_PACKAGES := cmake ninja-build g++ qt6-base-dev qt6-base-private-dev qt6-webengine-dev \
                qt6-webchannel-dev qt6-5compat-dev qt6-translations-l10n libcurl4-openssl-dev \
                fonts-dejavu-core libqt6sql6-sqlite libpsl-dev libre2-dev zlib1g-dev hunspell-ru \
                hunspell-en-us webext-ublock-origin-chromium
# Running the tests: a display-less Qt, real network peers on loopback and in namespaces.
TEST_PACKAGES := $(RUN_PACKAGES) libbenchmark-dev xvfb xauth iproute2 iputils-ping traceroute \
                 nftables whois openbox proftpd-core openssl nginx-light \
                 poppler-utils desktop-file-utils appstream dpkg-dev dbus lintian
# Building the Debian package: dpkg-shlibdeps computes its dependencies.
PACKAGE_PACKAGES := $(RUN_PACKAGES) dpkg-dev file

# The checked build: clang with AddressSanitizer and UndefinedBehaviorSanitizer, its libraries
# instrumented for libFuzzer too, so that one build serves the suite and the fuzz targets.
SANITIZE_DIR ?= build-sanitize
CLANG_PACKAGES := clang libclang-rt-14-dev llvm
# How long `make fuzz` runs each fuzz target, in seconds.
FUZZ_SECONDS ?= 60

.PHONY: run test build package deps-run deps-test deps-package clean sanitize sanitize-build fuzz \
        deps-clang

run: deps-run build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "There is no display to show Velmora on (neither DISPLAY nor WAYLAND_DISPLAY is set)."; \
	  echo "Start it under a virtual display instead:  xvfb-run -a make run"; \
	  exit 1; \
	fi
	$(BUILD_DIR)/velmora

test: deps-test build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# velmora_<version>_amd64.deb in the build folder.
package: deps-package build
	cd $(BUILD_DIR) && cpack -G DEB

build:
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The whole suite, the fuzz targets' seed corpora included, on the checked build.
sanitize: deps-test deps-clang sanitize-build
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

sanitize-build:
	@[ -f $(SANITIZE_DIR)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_DIR) \
	  -G Ninja -DVELMORA_SANITIZE=address,undefined -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS) $(SANITIZE_TARGET)

# Every fuzz target for FUZZ_SECONDS, each from its seed corpus; new inputs are kept in
# $(SANITIZE_DIR)/fuzz-corpus/, what breaks a property in $(SANITIZE_DIR)/fuzz-crashes/.
fuzz: deps-clang
	@$(MAKE) --no-print-directory sanitize-build SANITIZE_TARGET="--target velmora_fuzzers"
	scripts/run-fuzzers $(SANITIZE_DIR) $(FUZZ_SECONDS)

deps-clang:
	@scripts/install-packages $(CLANG_PACKAGES)

deps-run:
	@scripts/install-packages $(RUN_PACKAGES)

deps-test:
	@scripts/install-packages $(TEST_PACKAGES)

deps-package:
	@scripts/install-packages $(PACKAGE_PACKAGES)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
