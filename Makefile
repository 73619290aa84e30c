# The commands a newcomer types. Each installs what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CLI := $(BUILD_DIR)/cli/panelquill-cli
SAMPLE := examples/sample_sheet.png
DEMO_DIR ?= demo-output

.PHONY: all deps configure build test demo sample bench run clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) -- --no-print-directory

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

demo: build
	@mkdir -p $(DEMO_DIR)
	@cd $(DEMO_DIR) && $(abspath $(CLI)) $(abspath $(SAMPLE)) > stamps.txt
	@folder="$(abspath $(DEMO_DIR))/$$(dirname "$$(head -n 1 $(DEMO_DIR)/stamps.txt)")"; \
	  echo "Stamp package made from $(SAMPLE):"; echo "  $$folder"; ls "$$folder"

sample:
	@scripts/install-deps
	/usr/bin/python3 examples/make_sample_sheet.py

bench: build
	$(BUILD_DIR)/bench/stamp_bench --python /usr/bin/python3

run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target panelquill -- --no-print-directory
	$(BUILD_DIR)/app/panelquill

clean:
	rm -rf $(BUILD_DIR)
