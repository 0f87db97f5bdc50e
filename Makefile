# SPDX-License-Identifier: Apache-2.0
# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
RELEASE_DIR := build/release
TEST_DIR := build/test

.PHONY: run test deps build-release build-test bench clean install uninstall deb web deps-web run-web

deps:
	@scripts/install-deps

deps-web:
	@scripts/install-deps --web

# The game for the browser in build/web (scripts/web/build): the WebAssembly
# libraries are built once from Debian's sources and kept in build/web-deps.
web: deps-web
	scripts/web/build build/web $(JOBS)

# The web build served by pellumo-server on loopback; prints the address.
run-web: web build-release
	scripts/run-game --web build/web $(RELEASE_DIR)

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DPELLUMO_TESTS=OFF >/dev/null
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build-release
	scripts/run-game $(RELEASE_DIR) $(ARGS)

build-test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DPELLUMO_SANITIZE=ON >/dev/null
	cmake --build $(TEST_DIR) -j $(JOBS)

# The browser tests load build/web: it is built first.
test: build-test web
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# make install [PREFIX=/usr/local] [DESTDIR=staging folder]; make uninstall
# with the same DESTDIR removes exactly what the last install wrote.
PREFIX ?= /usr/local
install: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DPELLUMO_TESTS=OFF \
		-DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR)

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(RELEASE_DIR)/install_manifest.txt -P dist/uninstall.cmake

# The pellumo and pellumo-server Debian packages, checked by lintian, in build/deb.
deb: deps
	scripts/build-deb build/deb $(JOBS)

bench: build-release
	scripts/run-benchmarks $(RELEASE_DIR)

clean:
	rm -rf build

# Longer fuzzing of the storage readers, of the server replies' readers and of the move
# record's decoder and replay than `make test` does (FUZZ_SECONDS each, default 10 min);
# finds accumulate in the corpora under $(TEST_DIR)/tests/fuzz/storage-fuzz, reply-fuzz
# and record-fuzz.
FUZZ_SECONDS ?= 600
.PHONY: fuzz
fuzz: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DPELLUMO_SANITIZE=ON >/dev/null
	cmake --build $(TEST_DIR) --target pellumo_storage_fuzzer pellumo_storage_fuzz_seeds \
		pellumo_reply_fuzzer pellumo_record_fuzzer pellumo_record_fuzz_seeds -j $(JOBS)
	$(TEST_DIR)/bin/pellumo_storage_fuzz_seeds $(TEST_DIR)/tests/fuzz/storage-seeds
	tests/fuzz/run-fuzz.sh $(TEST_DIR)/tests/fuzz/pellumo_storage_fuzzer \
		$(TEST_DIR)/tests/fuzz/storage-seeds $(TEST_DIR)/tests/fuzz/storage-fuzz $(FUZZ_SECONDS)
	tests/fuzz/run-fuzz.sh $(TEST_DIR)/tests/fuzz/pellumo_reply_fuzzer \
		tests/fuzz/reply-seeds $(TEST_DIR)/tests/fuzz/reply-fuzz $(FUZZ_SECONDS)
	$(TEST_DIR)/bin/pellumo_record_fuzz_seeds $(TEST_DIR)/tests/fuzz/record-seeds
	tests/fuzz/run-fuzz.sh $(TEST_DIR)/tests/fuzz/pellumo_record_fuzzer \
		$(TEST_DIR)/tests/fuzz/record-seeds $(TEST_DIR)/tests/fuzz/record-fuzz $(FUZZ_SECONDS)
