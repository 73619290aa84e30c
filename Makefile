# The commands a newcomer types. Each installs what is missing first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
# Seconds each fuzz target runs: in `make fuzz`, and as part of `make test`.
FUZZ_SECONDS ?= 300
TEST_FUZZ_SECONDS ?= 15
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CLI := $(BUILD_DIR)/cli/panelquill-cli
SAMPLE := examples/sample_sheet.png
DEMO_DIR ?= demo-output
# Where `make install` puts the programs, and a staging root before it.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build sanitize-build fuzz-build test fuzz demo sample bench bench-quality bench-cells bench-stores run install package translations clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) -- --no-print-directory

# AddressSanitizer and UndefinedBehaviorSanitizer, with the same tests.
sanitize-build: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANELQUILL_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS) -- --no-print-directory

# The libFuzzer targets, built with clang.
fuzz-build: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANELQUILL_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) -- --no-print-directory

# Every test in the normal build, again with the sanitizers, then each fuzz
# target for a short while.
test: build sanitize-build fuzz-build
	@echo "== tests"
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer"
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@echo "== fuzzing, $(TEST_FUZZ_SECONDS) s per target"
	FUZZ_BUILD_DIR=$(abspath $(FUZZ_DIR)) scripts/run-fuzzers $(TEST_FUZZ_SECONDS)

fuzz: fuzz-build
	FUZZ_BUILD_DIR=$(abspath $(FUZZ_DIR)) scripts/run-fuzzers $(FUZZ_SECONDS)

# The CLI alone: the tests' programs are not needed to make a package.
demo: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target panelquill-cli -- --no-print-directory
	@mkdir -p $(DEMO_DIR)
	@cd $(DEMO_DIR) && $(abspath $(CLI)) $(abspath $(SAMPLE)) > stamps.txt
	@folder="$(abspath $(DEMO_DIR))/$$(dirname "$$(head -n 1 $(DEMO_DIR)/stamps.txt)")"; \
	  echo "Stamp package made from $(SAMPLE):"; echo "  $$folder"; ls "$$folder"

sample:
	@scripts/install-deps
	/usr/bin/python3 examples/make_sample_sheet.py

bench: build
	$(BUILD_DIR)/bench/stamp_bench --python /usr/bin/python3

# Picture quality of the keying against ground truth, into bench-quality-output/.
# Its art and ImageMagick are not needed elsewhere, so they are installed here.
# QUALITY_ARGS=--quick for one sheet per condition.
bench-quality: build
	@scripts/install-deps bench-quality
	/usr/bin/python3 bench/quality/quality_bench.py --cli $(CLI) $(QUALITY_ARGS)

# Drawings over the cells' borders, --cells grid against --cells objects: what
# each drawing loses from its stamp and what its neighbours' stamps receive,
# into bench-cells-output/. CELLS_ARGS=--quick for one sheet.
bench-cells: build
	@scripts/install-deps bench-quality
	/usr/bin/python3 bench/quality/cells_bench.py --cli $(CLI) $(CELLS_ARGS)

# Every store's package on the sample sheet and the quality bench's art: bytes
# against each limit, the qualities settled on, the time per sticker, and
# several stores in one run against separate runs. STORES_ARGS=--quick for
# one art sheet per condition.
bench-stores: build
	@scripts/install-deps bench-quality
	/usr/bin/python3 bench/stores_bench.py --cli $(CLI) $(STORES_ARGS)

run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target panelquill -- --no-print-directory
	$(BUILD_DIR)/app/panelquill

# The two programs, the desktop entry, the icons, the metainfo file and the
# man page, under $(DESTDIR)$(PREFIX).
install: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target panelquill panelquill-cli -- --no-print-directory
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The Debian package, panelquill_<version>_<arch>.deb, into this folder.
# The package holds the two programs and their data: those alone are built.
package: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target panelquill panelquill-cli -- --no-print-directory
	@rm -rf $(BUILD_DIR)/package
	cd $(BUILD_DIR) && cpack -G DEB -B package
	cp $(BUILD_DIR)/package/panelquill_*.deb .

# translations/panelquill_ja.ts brought up to date with the sources by lupdate:
# new texts are added unfinished (translate them), texts gone are dropped.
translations: configure
	@cmake --build $(BUILD_DIR) --target update_translations -- --no-print-directory

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
