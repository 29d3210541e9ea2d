# Entry points for a fresh Linux machine: `make run` and `make test`.
NPROC := $(shell nproc)
YAPILANDIR_LINUX := cmake --preset linux >/dev/null
YAPILANDIR_WINDOWS := cmake --preset windows >/dev/null

.PHONY: kur kur-calisma linux windows paket run test test-linux test-windows test-js bench clean

# Everything the builds and the tests need.
kur:
	bash scripts/kur.sh

# Only what building and starting the Linux program needs.
kur-calisma:
	bash scripts/kur.sh --calisma

linux: kur
	$(YAPILANDIR_LINUX)
	cmake --build build/linux -j$(NPROC)

windows: kur
	$(YAPILANDIR_WINDOWS)
	cmake --build build/windows -j$(NPROC)

# Release packages into build/paket: the Windows installer and the Debian package. Only the
# two programs they hold are built, not the test programs.
paket: kur
	$(YAPILANDIR_WINDOWS)
	$(YAPILANDIR_LINUX)
	cmake --build build/windows -j$(NPROC) --target kavlen_program
	cmake --build build/linux -j$(NPROC) --target kavlen_program
	bash packaging/paket.sh --windows build/windows --linux build/linux --cikti build/paket

# Builds the program alone (no test programs) and starts it.
run: kur-calisma
	$(YAPILANDIR_LINUX)
	cmake --build build/linux -j$(NPROC) --target kavlen_program
	./build/linux/merox

test: kur
	bash scripts/test.sh

# Benchmarks print their figures; they are not part of `make test`.
bench: kur
	$(YAPILANDIR_LINUX)
	cmake --build build/linux -j$(NPROC) --target kopru_olcum
	./build/linux/bench/kopru_olcum
	cmake --build build/linux -j$(NPROC) --target yazici_olcum
	./build/linux/bench/yazici_olcum
	cmake --build build/linux -j$(NPROC) --target pencere_olcum
	-sh tests/gtk/ekranda.sh ./build/linux/bench/pencere_olcum
	cmake --build build/linux -j$(NPROC) --target acilis_olcum
	-bash bench/acilis.sh build/linux
	cmake --build build/linux -j$(NPROC) --target kavlen_server kavlen_core
	cmake -S bench -B build/bench -DKAVLEN_DERLEME=$(CURDIR)/build/linux >/dev/null
	cmake --build build/bench -j$(NPROC)
	bash bench/calistir.sh build/bench/kavlen_bench
	cmake --build build/linux -j$(NPROC) --target sunucu_olcum
	bash bench/sunucu.sh build/linux
	$(MAKE) --no-print-directory paket
	bash bench/boyut.sh

clean:
	rm -rf build
