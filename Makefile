# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
TSAN_BUILD_DIR ?= build-tsan
JOBS ?= $(shell nproc)
BENCH_ROUNDS ?= 3
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := bmp_reader png_reader more_formats frame_names break_run

# Everything the build and the tests need, from Debian's packages.
DEBIAN_PACKAGES := cmake g++ make pkg-config libgtest-dev libpng-dev libspng-dev libdeflate-dev libgif-dev libwebp-dev zlib1g-dev libcli11-dev nlohmann-json3-dev libtinyxml2-dev qt6-base-dev qt6-svg-dev libqt6svg6 \
    fonts-liberation fonts-dejavu-core desktop-file-utils appstream dpkg-dev file clang-format

PREFIX ?= /usr/local

.PHONY: deps configure build test engines run install deb asan tsan bench fuzz clean

deps:
	@missing="$$(for p in $(DEBIAN_PACKAGES); do \
	    dpkg-query -W -f='$${db:Status-Abbrev}' $$p 2>/dev/null | grep -q '^ii' || printf '%s ' $$p; done)"; \
	if [ -n "$$missing" ]; then \
	    echo "Installing: $$missing"; \
	    sudo=""; [ "$$(id -u)" = 0 ] || sudo=sudo; \
	    $$sudo apt-get update -qq && \
	    $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test, then the core's tests again under the sanitizers.
test: build engines
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory asan
	@$(MAKE) --no-print-directory tsan

# The engines' own readers that the engine-file tests read atlases back with:
# Tiled's tmxrasterizer from Debian, PixiJS and spine-core from npm; and the
# shells whose completions are tested, zsh and fish; Pillow, which reads the
# animations back. Offline,
# the tests that need them skip.
engines:
	@$(MAKE) --no-print-directory deps DEBIAN_PACKAGES="tiled zsh fish python3-pil" || echo "tiled, zsh, fish or Pillow not installed: their tests skip"
	@cd tests/engines && if ! command -v npm > /dev/null; then echo "no npm: the tests that need it skip"; \
	elif [ ! node_modules/.package-lock.json -nt package-lock.json ]; then \
	    npm ci --no-audit --no-fund --loglevel=error || echo "npm packages not installed: their tests skip"; fi

run: build
	$(BUILD_DIR)/main_window/tessarine

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package, build/tessarine_VERSION_ARCH.deb.
deb: build
	cd $(BUILD_DIR) && cpack -G DEB

# Debian's python3 with its Pillow, ImageMagick and libvips, as the benchmark's peers.
bench: build
	@$(MAKE) --no-print-directory deps DEBIAN_PACKAGES="python3 python3-pil imagemagick libvips-tools time"
	/usr/bin/python3 bench/run.py --build $(BUILD_DIR) --rounds $(BENCH_ROUNDS) --cores 1,2,4,all

# The core and its tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	@cmake -S . -B $(ASAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARINE_SANITIZE=ON \
	    -DTESSARINE_CORE_ONLY=ON > /dev/null
	@cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD_DIR) --output-on-failure -j $(JOBS)

# The runs that make frames on threads of their own, under ThreadSanitizer.
TSAN_TESTS := ThreadedRun.*:RunInOrder.*:Formats/TodaysFilesOfEachFormat.*
tsan: deps
	@cmake -S . -B $(TSAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARINE_TSAN=ON \
	    -DTESSARINE_CORE_ONLY=ON > /dev/null
	@cmake --build $(TSAN_BUILD_DIR) -j $(JOBS) --target frame_export_tests
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD_DIR)/tests/frame_export/frame_export_tests \
	    --gtest_filter='$(TSAN_TESTS)'

# Each fuzz target under libFuzzer for FUZZ_SECONDS, from the seeds and what
# earlier runs found; failing inputs land in $(FUZZ_BUILD_DIR)/findings.
fuzz: deps
	@$(MAKE) --no-print-directory deps DEBIAN_PACKAGES="clang libclang-rt-14-dev"
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARINE_FUZZ=ON \
	    -DTESSARINE_SANITIZE=ON -DTESSARINE_CORE_ONLY=ON > /dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	    mkdir -p $(FUZZ_BUILD_DIR)/corpus/$$t $(FUZZ_BUILD_DIR)/findings/$$t; \
	    seeds="fuzz/corpus/$$t"; [ $$t = bmp_reader ] && seeds="$$seeds tests/fixtures/bmpsuite"; \
	    [ $$t = png_reader ] && seeds="$$seeds tests/fixtures/pngsuite tests/fixtures/png-crashers"; \
	    [ $$t = more_formats ] && seeds="$$seeds tests/fixtures/more-formats"; \
	    $(FUZZ_BUILD_DIR)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	        -artifact_prefix=$(FUZZ_BUILD_DIR)/findings/$$t/ $(FUZZ_BUILD_DIR)/corpus/$$t $$seeds || exit 1; \
	done

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(TSAN_BUILD_DIR) $(FUZZ_BUILD_DIR)
