#!/usr/bin/env bash
# Builds the release packages of one product from finished builds:
#   <out>/<KLASOR>-Kurulum-<version>.exe   Windows installer (NSIS, per user)
#   <out>/<kod>_<version>_amd64.deb        Debian package
# Usage: packaging/paket.sh [--windows DIR] [--linux DIR] [--cikti DIR] [--yalniz windows|linux]
#                           [--ayar FILE]
# The settings come from uretilen/paket.env of each build folder (written by CMake from the build
# settings); a file given with --ayar is read after it and may replace any of them (and name the
# executable to ship with PROGRAM_DOSYASI).
set -euo pipefail
kaynak=$(cd "$(dirname "$0")/.." && pwd)
W=build/windows
L=build/linux
O=build/paket
yalniz=
ek_ayar=
while [ $# -gt 0 ]; do
  case "$1" in
    --windows) W=$2; shift 2 ;;
    --linux) L=$2; shift 2 ;;
    --cikti) O=$2; shift 2 ;;
    --yalniz) yalniz=$2; shift 2 ;;
    --ayar) ek_ayar=$(realpath "$2"); shift 2 ;;
    *) echo "bilinmeyen seçenek: $1" >&2; exit 2 ;;
  esac
done
mkdir -p "$O"
O=$(cd "$O" && pwd)

ayarlari_oku() {
  [ -f "$1/uretilen/paket.env" ] || { echo "$1/uretilen/paket.env yok: önce derleyin" >&2; exit 1; }
  # shellcheck disable=SC1091
  . "$1/uretilen/paket.env"
  if [ -n "$ek_ayar" ]; then
    # shellcheck disable=SC1090
    . "$ek_ayar"
  fi
}

# osslsigncode, with the certificate of the build settings; $1 in, $2 out.
imzala() {
  local a=(sign -h sha256 -n "$URUN_AD" -in "$1" -out "$2")
  case "$IMZA_SERTIFIKA" in
    *.p12 | *.pfx) a+=(-pkcs12 "$IMZA_SERTIFIKA") ;;
    *) a+=(-certs "$IMZA_SERTIFIKA" -key "$IMZA_ANAHTAR") ;;
  esac
  [ -n "$IMZA_PAROLA_DOSYASI" ] && a+=(-readpass "$IMZA_PAROLA_DOSYASI")
  [ -n "$IMZA_ZAMAN" ] && a+=(-ts "$IMZA_ZAMAN")
  osslsigncode "${a[@]}" >/dev/null
}


windows_paketi() (
  ayarlari_oku "$W"
  local exe="${PROGRAM_DOSYASI:-$W/$PROGRAM_ADI.exe}"
  local giris="${BASLATICI:-$W/baslatici/$PROGRAM_ADI.exe}"
  [ -f "$exe" ] || { echo "$exe yok: önce make windows" >&2; exit 1; }
  [ -f "$giris" ] || { echo "$giris yok: önce make windows" >&2; exit 1; }
  local is="$O/windows-$URUN_KOD"
  rm -rf "$is"
  # icerik/ holds the entry point; icerik/surum/ the version's own folder.
  mkdir -p "$is/icerik/surum"
  if [ -n "$IMZA_SERTIFIKA" ]; then
    imzala "$giris" "$is/icerik/$PROGRAM_ADI.exe"
    imzala "$exe" "$is/icerik/surum/$PROGRAM_ADI.exe"
  else
    cp "$giris" "$is/icerik/$PROGRAM_ADI.exe"
    cp "$exe" "$is/icerik/surum/$PROGRAM_ADI.exe"
  fi
  cp -r "$UYGULAMA" "$is/icerik/surum/app"
  local ekler=""
  if [ -n "$WEBVIEW2" ]; then
    cp "$WEBVIEW2" "$is/icerik/surum/WebView2Loader.dll"
    ekler+='!define WEBVIEW2'$'\n'
  fi
  if [ -n "$BILESEN" ]; then
    cp -r "$BILESEN" "$is/icerik/surum/bilesen"
    ekler+='!define BILESEN'$'\n'
  fi
  local cikti="$O/$PROGRAM_ADI-Kurulum-$SURUM.exe"
  if [ -n "$IMZA_SERTIFIKA" ]; then
    # makensis signs the uninstaller it embeds through this script.
    cat >"$is/imzala-yerinde.sh" <<EOF
#!/usr/bin/env bash
set -e
$(declare -f imzala)
URUN_AD='$URUN_AD' IMZA_SERTIFIKA='$IMZA_SERTIFIKA' IMZA_ANAHTAR='$IMZA_ANAHTAR'
IMZA_PAROLA_DOSYASI='$IMZA_PAROLA_DOSYASI' IMZA_ZAMAN='$IMZA_ZAMAN'
imzala "\$1" "\$1.imzali" && mv "\$1.imzali" "\$1"
EOF
    chmod +x "$is/imzala-yerinde.sh"
    ekler+="!define IMZA_KOMUTU \"$is/imzala-yerinde.sh\""$'\n'
  fi
  # The product's picture for the welcome and finish pages (164 x 314, as the pages take it):
  # its icon on the window's dark ground.
  rsvg-convert -w 120 -h 120 -f png -o "$is/ikon-120.png" "$kaynak/resources/ikon.svg"
  convert -size 164x314 xc:'#0b1020' "$is/ikon-120.png" -gravity north -geometry +0+72 -composite \
    -type TrueColor BMP3:"$is/karsilama.bmp"
  # UTF-8 with a byte-order mark, so makensis reads the Turkish names as they are.
  printf '\xef\xbb\xbf' >"$is/ayar.nsh"
  cat >>"$is/ayar.nsh" <<EOF
!define URUN_KOD "$URUN_KOD"
!define URUN_AD "$URUN_AD"
!define URUN_KLASOR "$URUN_KLASOR"
!define PROGRAM "$PROGRAM_ADI.exe"
!define SURUM "$SURUM"
!define SURUM_DORT "$SURUM_DORT"
!define KAYNAK "$is/icerik"
!define CIKTI "$cikti.yaziliyor"
!define IKON "$kaynak/resources/kavlen.ico"
!define KARSILAMA_RESMI "$is/karsilama.bmp"
$ekler
EOF
  makensis -V2 -INPUTCHARSET UTF8 "-X!addincludedir \"$is\"" "$kaynak/packaging/kurulum.nsi" >"$is/makensis.log" ||
    { cat "$is/makensis.log" >&2; exit 1; }
  if [ -n "$IMZA_SERTIFIKA" ]; then
    imzala "$cikti.yaziliyor" "$cikti"
    rm -f "$cikti.yaziliyor"
  else
    mv "$cikti.yaziliyor" "$cikti"
  fi
  echo "$cikti"
)

debian_paketi() (
  ayarlari_oku "$L"
  local prog="$L/$PROGRAM_ADI"
  [ -f "$prog" ] || { echo "$prog yok: önce make linux" >&2; exit 1; }
  local paket=$URUN_KOD
  local is="$O/debian-$paket"
  local kok="$is/kok"
  local lib="usr/lib/kavlen/$paket"
  rm -rf "$is"
  mkdir -p "$kok/$lib" "$kok/usr/bin" "$kok/usr/share/applications" "$kok/usr/share/doc/$paket" "$kok/DEBIAN"
  install -m 0755 "$prog" "$kok/$lib/$paket"
  cp -r "$UYGULAMA" "$kok/$lib/app"
  find "$kok/$lib/app" -type d -exec chmod 0755 {} + -o -type f -exec chmod 0644 {} +
  ln -s "../lib/kavlen/$paket/$paket" "$kok/usr/bin/$paket"

  # The menu entry; the mail product also takes mailto: links.
  local kategori=Office\; mime="" exec_satiri="$paket"
  case "$paket" in
    merox) kategori="Office;Finance;" ;;
    tolvex | sarno) kategori="Office;Finance;" ;;
    nuvami) kategori="Network;Email;"; mime="MimeType=x-scheme-handler/mailto;"; exec_satiri="$paket %u" ;;
  esac
  {
    echo "[Desktop Entry]"
    echo "Type=Application"
    echo "Name=$URUN_AD"
    echo "Comment=Kavlen $URUN_AD"
    echo "Exec=$exec_satiri"
    echo "Icon=$paket"
    echo "Terminal=false"
    echo "Categories=$kategori"
    [ -n "$mime" ] && echo "$mime"
  } >"$kok/usr/share/applications/$paket.desktop"
  chmod 0644 "$kok/usr/share/applications/$paket.desktop"

  for b in 16 24 32 48 64 128 256 512; do
    mkdir -p "$kok/usr/share/icons/hicolor/${b}x$b/apps"
    rsvg-convert -w "$b" -h "$b" -f png -o "$kok/usr/share/icons/hicolor/${b}x$b/apps/$paket.png" \
      "$kaynak/resources/ikon.svg"
  done
  mkdir -p "$kok/usr/share/icons/hicolor/scalable/apps"
  install -m 0644 "$kaynak/resources/ikon.svg" "$kok/usr/share/icons/hicolor/scalable/apps/$paket.svg"
  find "$kok/usr/share/icons" -type f -exec chmod 0644 {} +

  mkdir -p "$kok/usr/share/man/man1"
  # The mail link is the mail product's alone.
  local posta='/^\.\\" posta-bas$/,/^\.\\" posta-son$/d'
  [ "$URUN_KOD" = nuvami ] && posta='/^\.\\" posta-\(bas\|son\)$/d'
  sed -e "s|@BUYUK@|${paket^^}|" -e "s|@KOD@|$paket|g" -e "s|@AD@|$URUN_AD|g" -e "s|@SURUM@|$SURUM|" \
    -e "s|@KLASOR@|$URUN_KLASOR|g" -e "$posta" "$kaynak/packaging/program.1.in" | gzip -9n >"$kok/usr/share/man/man1/$paket.1.gz"
  chmod 0644 "$kok/usr/share/man/man1/$paket.1.gz"
  cat >"$kok/usr/share/doc/$paket/copyright" <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: $paket
Source: https://www.kavlen.com.tr/

Files: *
Copyright: $(date -u -d @"${SOURCE_DATE_EPOCH:-$(stat -c %Y "$prog")}" +%Y) Kavlen
License: Kavlen
 Bu yazılım Kavlen'in lisans koşullarıyla dağıtılır.
EOF
  {
    echo "$paket ($SURUM) stable; urgency=medium"
    echo
    echo "  * $URUN_AD $SURUM."
    echo
    echo " -- Kavlen <paket@kavlen.com.tr>  $(date -R -d @"${SOURCE_DATE_EPOCH:-$(stat -c %Y "$prog")}")"
  } | gzip -9n >"$kok/usr/share/doc/$paket/changelog.gz"
  chmod 0644 "$kok/usr/share/doc/$paket/copyright" "$kok/usr/share/doc/$paket/changelog.gz"

  # Library dependencies as dpkg-shlibdeps finds them for the built program. libcurl is loaded at
  # run time but needed (updates, the service): named here. The embedded window and the tray icon
  # are loaded at run time too (the browser mode works without them): recommended.
  mkdir -p "$is/debian"
  printf 'Source: %s\n\nPackage: %s\nArchitecture: amd64\n' "$paket" "$paket" >"$is/debian/control"
  local shlib
  shlib=$(cd "$is" && dpkg-shlibdeps -O -e"kok/$lib/$paket" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
  local boy
  boy=$(du -sk --exclude=DEBIAN "$kok" | cut -f1)
  cat >"$kok/DEBIAN/control" <<EOF
Package: $paket
Version: $SURUM
Architecture: amd64
Maintainer: Kavlen <paket@kavlen.com.tr>
Installed-Size: $boy
Depends: ${shlib:+$shlib, }libcurl4, php-cli, php-sqlite3, chromium | google-chrome-stable | microsoft-edge-stable
Recommends: libwebkit2gtk-4.1-0, libayatana-appindicator3-1
Section: misc
Priority: optional
Homepage: https://www.kavlen.com.tr/
Description: Kavlen desktop host of $URUN_AD
 Kavlen iş uygulamasını bu bilgisayarda çalıştıran masaüstü programı:
 PHP web uygulamasını yerelde çalıştırır ve kendi penceresinde gösterir.
EOF
  local cikti="$O/${paket}_${SURUM}_amd64.deb"
  dpkg-deb --root-owner-group -Zxz --build "$kok" "$cikti" >/dev/null
  echo "$cikti"
)

[ "$yalniz" = linux ] || windows_paketi
[ "$yalniz" = windows ] || debian_paketi
