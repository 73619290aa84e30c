# The commands a newcomer types. Each installs what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CLI := $(BUILD_DIR)/cli/panelquill-cli
SAMPLE := examples/sample_sheet.png
DEMO_DIR ?= demo-output

.PHONY: all deps configure build test demo bench run clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

demo: build
	@mkdir -p $(DEMO_DIR)
	@cd $(DEMO_DIR) && ../$(CLI) ../$(SAMPLE) > stamps.txt
	@echo "Stamp package written to: $$(dirname "$$(realpath "$(DEMO_DIR)/$$(head -n 1 $(DEMO_DIR)/stamps.txt)")")"
	@ls "$$(dirname "$$(realpath "$(DEMO_DIR)/$$(head -n 1 $(DEMO_DIR)/stamps.txt)")")"

bench: build
	$(BUILD_DIR)/bench/stamp_bench

run:
	@echo "The window arrives with the next milestone; try 'make demo' for now."

clean:
	rm -rf $(BUILD_DIR)
