#!/usr/bin/env bash
# The release packages end to end: the Debian package checked and unpacked, the Windows installer
# run under Wine in a fresh prefix (install, update of the running program through a stand-in
# vendor service, an update refused while the program keeps running, silent removal), and the
# update scenarios of surumler.sh beside them, each in a prefix of its own.
# Needs finished builds in build/windows and build/linux and an X display (xvfb-run).
# Usage: tests/paket/calistir.sh
set -uo pipefail
cd "$(dirname "$0")/../.."
KOK=$PWD
W=build/windows
L=build/linux
O=$KOK/build/paket
is=$(mktemp -d /tmp/kavlen-paket.XXXXXX)
gecti=0
kaldi=0
satici_pid=
temizle() {
  [ -n "$satici_pid" ] && kill "$satici_pid" 2>/dev/null
  # Update scenarios still running (a run cut short): their programs end with their prefixes.
  local p d
  for p in ${senaryo_pidleri[@]+"${senaryo_pidleri[@]}"}; do kill "$p" 2>/dev/null; done
  for d in "$is"/surumler/*/wine; do [ -d "$d" ] && WINEPREFIX="$d" wineserver -k 2>/dev/null; done
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  rm -rf "$is"
}
trap temizle EXIT

dogrula() {
  local ad=$1
  shift
  if "$@"; then
    gecti=$((gecti + 1))
    echo "  ok    $ad"
  else
    kaldi=$((kaldi + 1))
    echo "  HATA  $ad"
  fi
}
# bekle SECONDS COMMAND...: polls COMMAND every 200 ms until it succeeds or the time is up.
bekle() {
  local son=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -ge "$son" ] && return 1
    sleep 0.2
  done
}
yok() { ! "$@"; }
# cikti_olur VALUE COMMAND...: the command's output is VALUE; under `bekle` the command runs anew
# at each try (a "$(...)" in bekle's own arguments would be read once, before the first).
cikti_olur() {
  local beklenen=$1
  shift
  test "$("$@")" = "$beklenen"
}
biter() { [[ "$1" == *"$2" ]]; }
icerir() { grep -qF -- "$2" "$1" 2>/dev/null; }
satir_sayisi() { grep -cF -- "$2" "$1" 2>/dev/null || true; }

BASLANGIC=$(date +%s)
bolum() { echo "== $1 [$(($(date +%s) - BASLANGIC)) s]"; }
bolum "paketler"
bash packaging/paket.sh --windows "$W" --linux "$L" --cikti "$O" >"$is/paket.log" 2>&1 || {
  cat "$is/paket.log"
  echo "0 passed, 1 failed"
  exit 1
}
. "$W/uretilen/paket.env"
KURULUM="$O/$PROGRAM_ADI-Kurulum-$SURUM.exe"
DEB="$O/${URUN_KOD}_${SURUM}_amd64.deb"

# ---- release executables -----------------------------------------------------------------------
bolum "ayıklanmış programlar"
for ikili in "objdump:$L/$URUN_KOD" "x86_64-w64-mingw32-objdump:$W/$PROGRAM_ADI.exe"; do
  arac=${ikili%%:*}
  dosya=${ikili#*:}
  dogrula "$dosya: hata ayıklama bilgisi yok, bağı var" \
    bash -c "b=\$($arac -h '$dosya' | awk '{print \$2}'); ! grep -qx .debug_info <<<\"\$b\" && grep -qx .gnu_debuglink <<<\"\$b\""
  dogrula "$dosya.debug: hata ayıklama bilgisi yanında" bash -c "$arac -h '$dosya.debug' | grep -q ' .debug_info '"
done

# ---- Debian package ----------------------------------------------------------------------------
bolum "Debian paketi"
dpkg-deb --contents "$DEB" | awk '{print $6, $7, $8}' >"$is/icerik"
lib="./usr/lib/kavlen/$URUN_KOD"
for g in "$lib/$URUN_KOD" "$lib/app/merox-router.php" "$lib/app/cli/masaustu.php" \
  "./usr/share/applications/$URUN_KOD.desktop" "./usr/share/icons/hicolor/scalable/apps/$URUN_KOD.svg" \
  "./usr/share/doc/$URUN_KOD/copyright"; do
  dogrula "içerikte $g" grep -qx -- "$g" <(cut -d' ' -f1 "$is/icerik")
done
for b in 16 24 32 48 64 128 256 512; do
  dogrula "içerikte ${b}x$b simgesi" grep -qx -- "./usr/share/icons/hicolor/${b}x$b/apps/$URUN_KOD.png" \
    <(cut -d' ' -f1 "$is/icerik")
done
dogrula "/usr/bin/$URUN_KOD programa bağ" grep -qx -- "./usr/bin/$URUN_KOD -> ../lib/kavlen/$URUN_KOD/$URUN_KOD" "$is/icerik"
bagimlilik=$(dpkg-deb -f "$DEB" Depends)
for d in php-cli php-sqlite3 "chromium | google-chrome-stable | microsoft-edge-stable" libc6 libcurl4; do
  dogrula "bağımlılık: $d" grep -qF -- "$d" <<<"$bagimlilik"
done
dogrula "önerilen: gömülü pencere ve tepsi" grep -qF "libwebkit2gtk-4.1-0, libayatana-appindicator3-1" \
  <(dpkg-deb -f "$DEB" Recommends)
mkdir "$is/deb"
dpkg -x "$DEB" "$is/deb"
dogrula "açılan paketteki program --surum yanıtlıyor" \
  test "$("$is/deb/usr/bin/$URUN_KOD" --surum)" = "$URUN_AD $SURUM"
masaustu="$is/deb/usr/share/applications/$URUN_KOD.desktop"
dogrula "masaüstü girdisi: ad, simge, komut, kategori" \
  bash -c "grep -qx 'Name=$URUN_AD' '$masaustu' && grep -qx 'Icon=$URUN_KOD' '$masaustu' &&
           grep -qx 'Exec=$URUN_KOD' '$masaustu' && grep -q '^Categories=Office;' '$masaustu'"
lintian --fail-on error "$DEB" >"$is/lintian" 2>&1
lintian_kod=$?
dogrula "lintian hata bulmuyor" bash -c "[ $lintian_kod -eq 0 ] && ! grep -q '^E:' '$is/lintian'"
grep '^[EW]:' "$is/lintian" | sed 's/^/    /'

bolum "imzalı paket"
# A certificate of our own: the installer, the program inside and the uninstaller it writes are signed.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Kavlen Test/O=Kavlen" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$is/imza.key" -out "$is/imza.pem" >/dev/null 2>&1
cat >"$is/imza.env" <<EOF
IMZA_SERTIFIKA='$is/imza.pem'
IMZA_ANAHTAR='$is/imza.key'
EOF
bash packaging/paket.sh --windows "$W" --cikti "$is/imzali" --yalniz windows --ayar "$is/imza.env" >/dev/null
imzali_mi() { osslsigncode verify -CAfile "$is/imza.pem" -in "$1" 2>&1 | grep -q "Signature verification: ok"; }
dogrula "kurulum imzalı" imzali_mi "$is/imzali/$PROGRAM_ADI-Kurulum-$SURUM.exe"
dogrula "kurulumdaki giriş programı imzalı" imzali_mi "$is/imzali/windows-$URUN_KOD/icerik/$PROGRAM_ADI.exe"
dogrula "kurulumdaki program imzalı" imzali_mi "$is/imzali/windows-$URUN_KOD/icerik/surum/$PROGRAM_ADI.exe"
dogrula "imzasız kurulum imzalı sayılmıyor" yok imzali_mi "$KURULUM"

# The mail product's entry takes mailto: links.
cat >"$is/nuvami.env" <<EOF
URUN_KOD=nuvami
URUN_AD='NUVAMİ'
URUN_KLASOR=NUVAMI
PROGRAM_ADI=NUVAMI
EOF

# ---- Windows installer under Wine ------------------------------------------------------------------
bolum "Windows kurulumu (Wine)"
export WINEPREFIX="$O/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k 2>/dev/null
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w
# The update scenarios each start from a copy of this clean prefix.
TEMIZ_ONEK="$is/temiz-onek"
cp -a "$WINEPREFIX" "$TEMIZ_ONEK"
winyol() { echo "Z:${1//\//\\}"; }
kullanici=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -1)
EV="$WINEPREFIX/drive_c/users/$kullanici"
KUR="$EV/AppData/Local/Programs/Kavlen/$URUN_KLASOR"
VERI="$EV/AppData/Local/Kavlen/$URUN_KLASOR"
BASLAT="$EV/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$URUN_AD.lnk"
MASA="$EV/Desktop/$URUN_AD.lnk"
KALDIR_ANAHTARI="HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kavlen-$URUN_KOD"

# reg_degeri KEY NAME: the value as text (strings unescaped, dwords in decimal); fails when absent.
reg_degeri() {
  rm -f "$is/reg.txt"
  wine reg export "$1" "$(winyol "$is/reg.txt")" /y >/dev/null 2>&1 || return 1
  python3 - "$is/reg.txt" "$2" <<'EOF'
import re, sys
metin = open(sys.argv[1], "rb").read().decode("utf-16")
for satir in metin.splitlines():
    m = re.match(r'(?:"((?:[^"\\]|\\.)*)"|@)=(.*)$', satir)
    if not m or (m.group(1) or "").replace('\\\\', '\\') != sys.argv[2]:
        continue
    d = m.group(2)
    if d.startswith("dword:"):
        print(int(d[6:], 16))
    else:
        print(re.sub(r'\\(.)', r'\1', d[1:-1]))
    sys.exit(0)
sys.exit(1)
EOF
}
# Every file of the prefix's C: drive, and the registry keys of the user and the machine.
dosya_listesi() { (cd "$WINEPREFIX/drive_c" && find . -type f | sort); }
anahtar_listesi() { grep -h '^\[' "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" | sed 's/\] [0-9]*$/]/' | sort -u; }
lnk_hedefi_var() { python3 -c 'import sys; b=open(sys.argv[1],"rb").read(); t=sys.argv[2]; sys.exit(0 if t.encode() in b or t.encode("utf-16-le") in b else 1)' "$1" "$2"; }

dosya_listesi >"$is/dosyalar.once"
anahtar_listesi >"$is/anahtarlar.once"
wine "$KURULUM" /S
kod=$?
timeout 60 wineserver -w
dogrula "/S kurulum çıkış kodu 0" test "$kod" -eq 0
dogrula "giriş programı kuruldu" cmp -s "$KUR/$PROGRAM_ADI.exe" "$W/baslatici/$PROGRAM_ADI.exe"
dogrula "program kendi sürüm klasörüne kuruldu" cmp -s "$KUR/surumler/$SURUM/$PROGRAM_ADI.exe" "$W/$PROGRAM_ADI.exe"
dogrula "app/ kuruldu" cmp -s "$KUR/surumler/$SURUM/app/merox-router.php" "$UYGULAMA/merox-router.php"
dogrula "sürüm seçimi: ilk kurulum denemesiz" test "$(tr -d '\r' <"$KUR/secim")" = "etkin=$SURUM"$'\n'"bekleme=90"
dogrula "kaldırıcı yazıldı" test -f "$KUR/kaldir.exe"
dogrula "Başlat menüsü kısayolu programı gösteriyor" lnk_hedefi_var "$BASLAT" "Kavlen\\$URUN_KLASOR\\$PROGRAM_ADI.exe"
dogrula "masaüstü kısayolu programı gösteriyor" lnk_hedefi_var "$MASA" "Kavlen\\$URUN_KLASOR\\$PROGRAM_ADI.exe"
dogrula "kaldırma girdisi: ad" test "$(reg_degeri "$KALDIR_ANAHTARI" DisplayName)" = "$URUN_AD"
dogrula "kaldırma girdisi: sürüm" test "$(reg_degeri "$KALDIR_ANAHTARI" DisplayVersion)" = "$SURUM"
dogrula "kaldırma girdisi: yayımcı" test "$(reg_degeri "$KALDIR_ANAHTARI" Publisher)" = "Kavlen"
dogrula "kaldırma girdisi: simge" biter "$(reg_degeri "$KALDIR_ANAHTARI" DisplayIcon)" "\\$PROGRAM_ADI.exe,0"
dogrula "kaldırma girdisi: sessiz kaldırma" \
  biter "$(reg_degeri "$KALDIR_ANAHTARI" QuietUninstallString)" 'kaldir.exe" /S'
boyut=$(reg_degeri "$KALDIR_ANAHTARI" EstimatedSize)
dogrula "kaldırma girdisi: boyut ($boyut KiB)" test "${boyut:-0}" -gt 1000
dogrula "kurulan program --surum yanıtlıyor" test "$(wine "$KUR/$PROGRAM_ADI.exe" --surum | tr -d '\r')" = "$URUN_AD $SURUM"
dosya_listesi >"$is/dosyalar.sonra"
anahtar_listesi >"$is/anahtarlar.sonra"
comm -13 "$is/dosyalar.once" "$is/dosyalar.sonra" |
  grep -v -e "^./users/$kullanici/AppData/Local/Programs/Kavlen/$URUN_KLASOR/" \
    -e "^./users/$kullanici/Desktop/$URUN_AD.lnk\$" \
    -e "^./users/$kullanici/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$URUN_AD.lnk\$" \
    -e "^./users/$kullanici/Temp/" -e "^./windows/" >"$is/disarida"
dogrula "kendi klasörü ve kısayolları dışında dosya yazmadı" test ! -s "$is/disarida"
sed 's/^/    /' "$is/disarida"
comm -13 "$is/anahtarlar.once" "$is/anahtarlar.sonra" |
  grep -v -e '^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Kavlen-' \
    -e '^\[Software\\\\Wine' -e 'Explorer\\\\' -e '^\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\' \
    -e '^\[System\\\\' -e '^\[Volatile' >"$is/disarida-kayit"
dogrula "kendi kayıt defteri girdisi dışında anahtar yazmadı" test ! -s "$is/disarida-kayit"
sed 's/^/    /' "$is/disarida-kayit"

# ---- the update, end to end ----------------------------------------------------------------------
# yeni_kurulum VERSION [KIND]: an installer of ours for VERSION (as long as ours): the program
# with VERSION written over its own, app/ with a marker file. KIND "cikar": the program inside
# damages the database and exits at once; "sayfasiz": app/ without its router.
yeni_kurulum() {
  local y="$is/yeni-$1${2:+-$2}"
  mkdir -p "$y"
  cp -r "$UYGULAMA" "$y/app"
  echo "$1" >"$y/app/surum-$1.txt"
  python3 tests/paket/surum_yaz.py "$W/$PROGRAM_ADI.exe" "$y/$PROGRAM_ADI.exe" "$SURUM" "$1" >&2 || return 1
  case "${2:-}" in
    cikar)
      x86_64-w64-mingw32-gcc -municode -O1 -DSURUM="\"$1\"" -DAD="\"$URUN_AD\"" -DKLASOR="L\"$URUN_KLASOR\"" \
        -o "$y/$PROGRAM_ADI.exe" tests/paket/bozuk_surum.c >&2 || return 1
      ;;
    sayfasiz) rm "$y/app/merox-router.php" ;;
  esac
  printf "SURUM=%s\nSURUM_DORT=%s.0\nUYGULAMA='%s'\nPROGRAM_DOSYASI='%s'\n" "$1" "$1" "$y/app" "$y/$PROGRAM_ADI.exe" \
    >"$y/ayar.env"
  bash packaging/paket.sh --windows "$W" --cikti "$y" --yalniz windows --ayar "$y/ayar.env" >/dev/null
  echo "$y/$PROGRAM_ADI-Kurulum-$1.exe"
}
# satici_baslat INSTALLER VERSION: the stand-in vendor announcing that update.
satici_baslat() {
  [ -n "$satici_pid" ] && kill "$satici_pid" 2>/dev/null
  rm -f "$is/satici.port"
  python3 tests/paket/satici.py "$is/satici.port" "$is/satici.kayit" "$1" "$2" &
  satici_pid=$!
  bekle 10 test -s "$is/satici.port"
  export KAVLEN_SUNUCU="http://127.0.0.1:$(cat "$is/satici.port")"
}
# sihirbaz_istegi RECORD OPERATION [JSON]: reads the wizard's address from a stand-in browser
# record, takes the token from its page and posts the operation; prints the reply.
sihirbaz_istegi() {
  local adres jeton
  adres=$(sed -n 's/^arg --app=//p' "$1" | tr -d '\r')
  # The address carries a one-time key: the page comes after the redirect, with the cookie,
  # which later requests of the same window bring along.
  touch "$1.cerez"
  jeton=$(curl -s -L -b "$1.cerez" -c "$1.cerez" "$adres" | sed -n 's/.*JETON *= *"\([A-Za-z0-9_-]*\)".*/\1/p' | head -1)
  [ -n "$jeton" ] || return 1
  adres=${adres%%\?*}
  adres=${adres%/servis}
  curl -s -X POST -H "X-Jeton: $jeton" -H "Content-Type: application/json" -d "${3:-{\}}" "${adres%/}/$2"
}
guncelle_uygula() { sihirbaz_istegi "$1" guncelle-uygula; }

. tests/paket/surumler.sh
surum_senaryolari_baslat

bolum "güncelleme uçtan uca: ilk açılış sihirbazından (Wine)"
YENI=6.2.1
YENI_KURULUM=$(yeni_kurulum $YENI)
dogrula "yeni sürümün kurulumu yapıldı" test -f "$YENI_KURULUM"
# A stand-in browser where Edge lives: it records its arguments and ends when told.
EDGE="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/Edge/Application"
mkdir -p "$EDGE"
cp "$W/sahte/tarayici_sahte.exe" "$EDGE/msedge.exe"
satici_baslat "$YENI_KURULUM" "$YENI"
export KAVLEN_TARAYICI=1
export KAVLEN_SAHTE_KAYIT
KAVLEN_SAHTE_KAYIT=$(winyol "$is/tarayici.kayit")
export KAVLEN_SAHTE_BITIR
KAVLEN_SAHTE_BITIR=$(winyol "$is/tarayici.bitir")
gunluk_dosyasi() { ls "$VERI"/gunluk/*.log 2>/dev/null | tail -1; }
baslama_sayisi() { satir_sayisi "$(gunluk_dosyasi)" " başlatıldı ("; }

wine "$KUR/$PROGRAM_ADI.exe" &
program_pid=$!
dogrula "kurulan program kurulum sihirbazını tarayıcıda açtı" bekle 60 test -s "$is/tarayici.kayit"
yanit=$(guncelle_uygula "$is/tarayici.kayit")
rm -f "$is/tarayici.kayit"
dogrula "guncelle-uygula: kuruluyor" icerir <(echo "$yanit") "Güncelleme kuruluyor; program yeniden açılacak."
bitti() { ! kill -0 "$1" 2>/dev/null; }
dogrula "program birkaç saniyede kapandı" bekle 8 bitti "$program_pid"
dogrula "kurulum indirildi" icerir "$is/satici.kayit" "/api/surum-indir"
dogrula "güncellenen program kendiliğinden yeniden başladı" bekle 60 test -s "$is/tarayici.kayit"
dogrula "program günlüğünde ikinci başlatma" bekle 10 cikti_olur 2 baslama_sayisi
dogrula "kurulum günlüğü: bekledi" icerir "$VERI/kurulum.log" "güncelleme $YENI başladı"
dogrula "kurulum günlüğü: kurdu" icerir "$VERI/kurulum.log" "güncelleme $YENI kuruldu"
dogrula "yeni app/ yerinde" test -f "$KUR/surumler/$YENI/app/surum-$YENI.txt"
dogrula "önceki sürüm yanında duruyor" test -f "$KUR/surumler/$SURUM/$PROGRAM_ADI.exe"
dogrula "yeni sürüm sayfasını gösterip denemeden çıktı" bekle 30 icerir "$VERI/kurulum.log" "güncelleme $YENI sağlıklı"
dogrula "kaldırma girdisinde yeni sürüm" test "$(reg_degeri "$KALDIR_ANAHTARI" DisplayVersion)" = "$YENI"
dogrula "kısayollar yerinde" test -f "$BASLAT" -a -f "$MASA"
dogrula "veri klasörü yerinde" test -d "$VERI/gunluk"

bolum "güncelleme uçtan uca: çalışan programın yanındaki servis ekranından (Wine)"
# The program the installer started runs on; a service panel beside it installs the next one.
YENI=6.2.2
YENI_KURULUM=$(yeni_kurulum $YENI)
satici_baslat "$YENI_KURULUM" "$YENI"
rm -f "$is/tarayici.kayit"
KAVLEN_SAHTE_KAYIT=$(winyol "$is/panel.kayit") wine "$KUR/$PROGRAM_ADI.exe" --servis &
panel_pid=$!
dogrula "servis ekranı tarayıcıda açıldı" bekle 60 test -s "$is/panel.kayit"
dogrula "servis ekranının adresi" grep -q '^arg --app=http://127.0.0.1:[0-9]*/servis' "$is/panel.kayit"
yanit=$(guncelle_uygula "$is/panel.kayit")
# The installer inherits the panel's environment, and so does the program it starts.
rm -f "$is/panel.kayit"
dogrula "servis ekranından guncelle-uygula: kuruluyor" icerir <(echo "$yanit") "Güncelleme kuruluyor; program yeniden açılacak."
dogrula "servis ekranı birkaç saniyede kapandı" bekle 8 bitti "$panel_pid"
dogrula "çalışan program kapatma isteğini aldı" bekle 8 icerir "$(gunluk_dosyasi)" "servis ekranından kapatma isteği alındı"
dogrula "kurulum programın kapanmasını bekleyip kurdu" bekle 20 icerir "$VERI/kurulum.log" "güncelleme $YENI kuruldu"
dogrula "servis ekranı isteği bıraktığını yazdı" icerir "$(gunluk_dosyasi)" "çalışan programa kapatma isteği bırakıldı"
dogrula "program yeniden başladı" bekle 60 test -s "$is/panel.kayit"
dogrula "program günlüğünde üçüncü başlatma" bekle 10 cikti_olur 3 baslama_sayisi
dogrula "yeni app/ yerinde" test -f "$KUR/surumler/$YENI/app/surum-$YENI.txt"
dogrula "önceki sürüm (6.2.1) geri dönüş için kaldı" test -f "$KUR/surumler/6.2.1/app/surum-6.2.1.txt"
dogrula "ondan önceki ($SURUM) silindi" test ! -e "$KUR/surumler/$SURUM"

bolum "program kapanmazsa güncelleme bir şey değiştirmiyor (Wine)"
once=$(md5sum "$KUR/$PROGRAM_ADI.exe" "$KUR/kaldir.exe" | cut -d' ' -f1)
wine "$KURULUM" /S /GUNCELLEME /BEKLE=3
kod=$?
dogrula "bekleme dolunca çıkış kodu 3" test "$kod" -eq 3
dogrula "dosyalar değişmedi" test "$(md5sum "$KUR/$PROGRAM_ADI.exe" "$KUR/kaldir.exe" | cut -d' ' -f1)" = "$once"
dogrula "app/ değişmedi" test -f "$KUR/surumler/$YENI/app/surum-$YENI.txt"
dogrula "kaldırma girdisi değişmedi" test "$(reg_degeri "$KALDIR_ANAHTARI" DisplayVersion)" = "$YENI"
dogrula "kurulum günlüğü: değişiklik yapılmadı" icerir "$VERI/kurulum.log" "hâlâ açık; değişiklik yapılmadı."
dogrula "program kapanmadan çalışıyor, yeniden başlatılmadı" test "$(baslama_sayisi)" -eq 3

# Closed the way a service panel asks it to (a browser that ends at once would count as one
# that took the page over, and the wizard would wait on).
echo 1 >"$VERI/kapat.istek"
calisiyor() { wine tasklist 2>/dev/null | tr -d '\r' | grep -qi "^$PROGRAM_ADI.exe"; }
dogrula "program kapatma isteğiyle bitti" bekle 20 yok calisiyor

bolum "sessiz kaldırma (Wine)"
# The start at login as the service panel's switch leaves it.
CALISTIR_ANAHTARI='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run'
wine reg add "$CALISTIR_ANAHTARI" /v "Kavlen-$URUN_KOD" /d "\"$(winyol "$KUR/$PROGRAM_ADI.exe")\"" /f >/dev/null 2>&1
dogrula "açılışta başlatma kaydı yazıldı" reg_degeri "$CALISTIR_ANAHTARI" "Kavlen-$URUN_KOD"
wine "$KUR/kaldir.exe" /S
dogrula "program dosyaları kaldırıldı" bekle 30 test ! -e "$KUR"
timeout 30 wineserver -w
dogrula "kısayollar kaldırıldı" test ! -e "$BASLAT" -a ! -e "$MASA"
dogrula "kaldırma girdisi kaldırıldı" yok reg_degeri "$KALDIR_ANAHTARI" DisplayName
dogrula "açılışta başlatma kaydı kaldırıldı" yok reg_degeri "$CALISTIR_ANAHTARI" "Kavlen-$URUN_KOD"
dogrula "veri klasörü kaldı" test -f "$VERI/kurulum.log" -a -d "$VERI/gunluk"

bolum "posta ürünü: mailto bağlantıları (Wine)"
echo "PROGRAM_DOSYASI='$W/$PROGRAM_ADI.exe'" >>"$is/nuvami.env"
bash packaging/paket.sh --windows "$W" --cikti "$is/nuvami" --yalniz windows --ayar "$is/nuvami.env" >/dev/null
wine "$is/nuvami/NUVAMI-Kurulum-$SURUM.exe" /S
timeout 60 wineserver -w
NKUR="$EV/AppData/Local/Programs/Kavlen/NUVAMI"
beklenen="\"C:\\users\\$kullanici\\AppData\\Local\\Programs\\Kavlen\\NUVAMI\\NUVAMI.exe\" \"%1\""
dogrula "mailto bağlantısı programı açıyor" \
  test "$(reg_degeri 'HKEY_CURRENT_USER\Software\Classes\mailto\shell\open\command' '')" = "$beklenen"
dogrula "varsayılan uygulamalara bildirildi" \
  test "$(reg_degeri 'HKEY_CURRENT_USER\Software\Kavlen\NUVAMI\Capabilities\URLAssociations' mailto)" = "Kavlen.NUVAMI.mailto"
wine "$NKUR/kaldir.exe" /S
bekle 30 test ! -e "$NKUR"
timeout 30 wineserver -w
dogrula "kaldırınca mailto kaydı gitti" yok reg_degeri 'HKEY_CURRENT_USER\Software\Classes\mailto\shell\open\command' ''
dogrula "kaldırınca yetenek kaydı gitti" yok reg_degeri 'HKEY_CURRENT_USER\Software\Kavlen\NUVAMI\Capabilities' ApplicationName

bolum "güncelleme senaryoları (Wine, yan yana)"
surum_senaryolari_bekle

bolum "son"
echo "$gecti passed, $kaldi failed"
[ "$kaldi" -eq 0 ]
