#!/usr/bin/env bash
# Builds both targets and runs every test: native (the main product and the further products of
# the Linux tree), Windows under Wine with Xvfb, page tests.
set -uo pipefail
cd "$(dirname "$0")/.."
n=$(nproc)
sonuc=0

cmake --preset linux >/dev/null || exit 1
cmake --preset windows >/dev/null || exit 1
# The two trees build side by side under one job limit: the serial stretches of each (links,
# test listing) are filled by the other, and no more than $n compilers run at once.
make -j"$n" --no-print-directory -f - <<'SON' || exit 1
hepsi: linux windows
linux: ; +$(MAKE) -C build/linux
windows: ; +$(MAKE) -C build/windows
SON

# ---- release packages (tests/paket): the .deb checked, the installer under Wine in a prefix of
# its own. It mostly waits on Wine and the program, so it runs beside the other tests.
paket_gunlugu=build/paket-test.log
xvfb-run -a -s "-screen 0 1280x1024x24" bash tests/paket/calistir.sh >"$paket_gunlugu" 2>&1 </dev/null &
paket_pid=$!
# ---- end of the release-package block's start

echo "== native tests (${n} at a time)"
(cd build/linux && ctest --output-on-failure -j"$n" --timeout 300) || sonuc=1

echo "== Windows tests under Wine"
export WINEPREFIX="$PWD/build/windows/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's own services start with the first program of a prefix and inherit its output: start them
# once here, detached from the test output, so ctest does not wait for them after each test ends.
wineserver -k 2>/dev/null || true  # a server left by an interrupted run
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  scripts/wine-calistir.sh build/windows/tests/test_core.exe --gtest_list_tests >/dev/null 2>&1 </dev/null
  wineserver -w
  wineserver -p >/dev/null 2>&1 </dev/null
  scripts/wine-calistir.sh build/windows/tests/test_core.exe --gtest_list_tests >/dev/null 2>&1 </dev/null
  cd build/windows && ctest --output-on-failure -j'"$n"' --timeout 300' || sonuc=1
wineserver -k 2>/dev/null || true

if [ -f tests/js/package.json ]; then
  echo "== page tests"
  (cd tests/js && KAVLEN_DERLEME="$PWD/../../build/linux" node --test) || sonuc=1
fi

# ---- release packages: their result
echo "== release packages"
wait "$paket_pid" || sonuc=1
cat "$paket_gunlugu"
# ---- end of the release-package block

if [ $sonuc -eq 0 ]; then echo "tüm testler geçti"; else echo "başarısız testler var"; fi
exit $sonuc
