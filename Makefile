# The two commands a newcomer needs: `make run` and `make test`.
# Both install the missing Debian packages first (apt-get as root; otherwise they print the line).

BUILD_DIR ?= build
JOBS ?= $(shell nproc)

# Building and running.
RUN_PACKAGES := cmake ninja-build g++ qt6-base-dev qt6-webengine-dev qt6-webchannel-dev \
                qt6-5compat-dev qt6-translations-l10n libcurl4-openssl-dev fonts-dejavu-core
# Running the tests: a display-less Qt, real network peers on loopback and in namespaces.
TEST_PACKAGES := $(RUN_PACKAGES) libbenchmark-dev xvfb xauth iproute2 iputils-ping traceroute \
                 nftables nginx-light poppler-utils

.PHONY: run test build deps-run deps-test clean

run: deps-run build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "There is no display to show Velmora on (neither DISPLAY nor WAYLAND_DISPLAY is set)."; \
	  echo "Start it under a virtual display instead:  xvfb-run -a make run"; \
	  exit 1; \
	fi
	$(BUILD_DIR)/velmora

test: deps-test build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

build:
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

deps-run:
	@scripts/install-packages $(RUN_PACKAGES)

deps-test:
	@scripts/install-packages $(TEST_PACKAGES)

clean:
	rm -rf $(BUILD_DIR)
