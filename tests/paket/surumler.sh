# Updates that must not leave the shop without a program, under Wine: a good update, a new
# version that fails at once and one that never shows its page (the previous version comes
# back by itself with the data of before), the installer cut off during its file switch, and
# the return by hand from the service panel. Sourced by calistir.sh once its helpers exist;
# each scenario runs in a prefix of its own beside the others.

saglikli() { [ "$(tr -d '\r\n' 2>/dev/null <"$VERI/saglik")" = "$1" ]; }
secim_degeri() { tr -d '\r' 2>/dev/null <"$KUR/secim" | sed -n "s/^$1=//p"; }
deneme_ve_onceki() { echo "$(secim_degeri deneme)/$(secim_degeri onceki)"; }
surum_yaniti() { wine "$KUR/$PROGRAM_ADI.exe" --surum 2>/dev/null | tr -d '\r'; }
program_gunlugu() { cat "$VERI"/gunluk/*.log 2>/dev/null; }
gunlukte() { program_gunlugu | grep -qF -- "$1"; }

# senaryo_hazirla NAME: a prefix of its own (a copy of the clean one), the stand-in Edge in it.
senaryo_hazirla() {
  is="$is_ana/$1"
  mkdir -p "$is"
  gecti=0
  kaldi=0
  satici_pid=
  export WINEPREFIX="$is/wine"
  trap '[ -n "$satici_pid" ] && kill "$satici_pid" 2>/dev/null; wineserver -k 2>/dev/null' EXIT
  cp -a "$TEMIZ_ONEK" "$WINEPREFIX"
  EV="$WINEPREFIX/drive_c/users/$kullanici"
  KUR="$EV/AppData/Local/Programs/Kavlen/$URUN_KLASOR"
  VERI="$EV/AppData/Local/Kavlen/$URUN_KLASOR"
  local edge="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/Edge/Application"
  mkdir -p "$edge"
  cp "$W/sahte/tarayici_sahte.exe" "$edge/msedge.exe"
  export KAVLEN_TARAYICI=1
  KAVLEN_SAHTE_KAYIT=$(winyol "$is/tarayici.kayit")
  export KAVLEN_SAHTE_KAYIT
  unset KAVLEN_SAHTE_BITIR KAVLEN_SUNUCU
}

# kurulu_veri: the released version installed, set up, with a PHP and a database of the shop's.
kurulu_veri() {
  wine "$KURULUM" /S
  timeout 60 wineserver -w
  mkdir -p "$VERI/php" "$VERI/depo"
  cp "$W/sahte/php/php.exe" "$VERI/php/php.exe"
  echo "<?php return ['firma' => 'Dükkân'];" >"$VERI/config.php"
  printf 'dükkânın verisi' >"$VERI/depo/merox.sqlite"
}

# calisan_kurulum: kurulu_veri, and the program running with its page shown.
calisan_kurulum() {
  kurulu_veri
  wine "$KUR/$PROGRAM_ADI.exe" >/dev/null 2>&1 &
  dogrula "kurulan sürüm sayfasını gösterdi" bekle 60 saglikli "$SURUM"
}

# panelden_guncelle INSTALLER VERSION: the service panel beside the running program installs it.
panelden_guncelle() {
  satici_baslat "$1" "$2"
  rm -f "$is/panel.kayit"
  KAVLEN_SAHTE_KAYIT=$(winyol "$is/panel.kayit") wine "$KUR/$PROGRAM_ADI.exe" --servis >/dev/null 2>&1 &
  bekle 60 test -s "$is/panel.kayit"
  local yanit
  yanit=$(guncelle_uygula "$is/panel.kayit")
  dogrula "servis ekranından $2 kuruluyor" icerir <(echo "$yanit") "Güncelleme kuruluyor; program yeniden açılacak."
}

# The copy taken on the way to VERSION, with the shop's database as it was.
veri_kopyasi_var() {
  local b
  for b in "$VERI"/yedekler/guncelleme/surum-*/bilgi.json; do
    grep -q "\"yeni\":\"$1\"" "$b" 2>/dev/null &&
      [ "$(cat "$(dirname "$b")/depo/merox.sqlite")" = "dükkânın verisi" ] && return 0
  done
  return 1
}

senaryo_iyi() {
  senaryo_hazirla iyi
  bolum "iyi güncelleme, sonra servis ekranından önceki sürüme dönüş (Wine)"
  calisan_kurulum
  local yeni=6.2.1
  panelden_guncelle "$(yeni_kurulum $yeni)" $yeni
  dogrula "yeni sürüm sayfasını gösterdi, deneme bitti" bekle 90 icerir "$VERI/kurulum.log" "güncelleme $yeni sağlıklı"
  dogrula "sağlık işaretinde yeni sürüm" saglikli $yeni
  dogrula "seçim: yeni etkin, önceki kaldı, deneme yok" \
    test "$(secim_degeri etkin)/$(secim_degeri onceki)/$(secim_degeri deneme)" = "$yeni/$SURUM/"
  dogrula "önceki sürümün dosyaları yerinde" test -f "$KUR/surumler/$SURUM/$PROGRAM_ADI.exe" -a -f "$KUR/surumler/$SURUM/tamam"
  dogrula "güncellemeden önce veri kopyası alındı" veri_kopyasi_var $yeni
  dogrula "--surum yeni sürümü yazıyor" test "$(surum_yaniti)" = "$URUN_AD $yeni"
  dogrula "veri yerinde" test "$(cat "$VERI/depo/merox.sqlite")" = "dükkânın verisi"
  if declare -F elle_geri_don >/dev/null; then elle_geri_don $yeni; fi
  echo "$gecti passed, $kaldi failed"
}

# senaryo_bozuk KIND REASON LIMIT: a new version of KIND is installed from the service panel;
# within LIMIT seconds the previous one runs again with the data of before.
senaryo_bozuk() {
  senaryo_hazirla "$1"
  bolum "bozuk yeni sürüm ($1): önceki sürüm kendiliğinden geri gelir (Wine)"
  calisan_kurulum
  local yeni=6.2.1 bas
  local kurulum
  kurulum=$(yeni_kurulum $yeni "$1")
  panelden_guncelle "$kurulum" $yeni
  dogrula "kurulum günlüğü: kuruldu" bekle 60 icerir "$VERI/kurulum.log" "güncelleme $yeni kuruldu"
  bas=$(date +%s)
  dogrula "kurulum günlüğü: başlatılamadı, önceki sürüm başlatılıyor" \
    bekle "$3" icerir "$VERI/kurulum.log" "güncelleme $yeni başlatılamadı; önceki sürüm $SURUM yeniden başlatılıyor"
  echo "    geri dönüş $(($(date +%s) - bas)) s içinde"
  dogrula "önceki sürüm yeniden çalışıyor, sayfasını gösterdi" bekle 60 saglikli "$SURUM"
  dogrula "program günlüğü ne olduğunu söylüyor" \
    gunlukte "güncelleme $yeni başlatılamadı ($2); önceki sürüm $SURUM yeniden çalışıyor (veri yedeği geri yüklendi: "
  dogrula "veri güncellemeden önceki hâlinde" test "$(cat "$VERI/depo/merox.sqlite")" = "dükkânın verisi"
  dogrula "--surum önceki sürümü yazıyor" test "$(surum_yaniti)" = "$URUN_AD $SURUM"
  dogrula "seçim: önceki sürüm etkin, deneme yok" test "$(secim_degeri etkin)/$(secim_degeri deneme)" = "$SURUM/"
  dogrula "aynı sürüm yeniden kurulmayacak" grep -q "\"reddedilen_surum\": \"$yeni\"" "$VERI/durum.json"
  dogrula "geri dönüş kaydı işlendi" grep -q '"islendi":true' "$VERI/geri-donus.json"
  echo "$gecti passed, $kaldi failed"
}

# The installer cut off at each step of its switch: the next start runs the old or the new
# program whole, and the next installer clears what the cut one left.
senaryo_kesik() {
  senaryo_hazirla kesik
  bolum "kurulum dosya geçişinde kesilir (Wine)"
  kurulu_veri
  local yeni=6.2.1 kurulum durak beklenen
  kurulum=$(yeni_kurulum $yeni)
  for durak in dosyalar:$SURUM tamam:$SURUM gecis:$yeni; do
    beklenen=${durak#*:}
    durak=${durak%%:*}
    KAVLEN_KURULUM_DURAK=$durak wine "$kurulum" /S /GUNCELLEME >/dev/null 2>&1 &
    dogrula "$durak: kurulum o adımda" bekle 60 icerir "$VERI/kurulum.log" "kurulum $durak adımında bekliyor"
    wineserver -k
    wait
    dogrula "$durak adımında kesildikten sonra program $beklenen ile açılıyor" test "$(surum_yaniti)" = "$URUN_AD $beklenen"
    dogrula "$durak: seçilen klasör tam" test -f "$KUR/surumler/$(secim_degeri etkin)/tamam"
  done
  dogrula "yarım kalan klasör temizlendi" test ! -e "$KUR/surumler/$yeni-2"
  # The switch had happened: the next start is the new version's trial, and it passes.
  wine "$KUR/$PROGRAM_ADI.exe" >/dev/null 2>&1 &
  dogrula "kesilen kurulumdan sonraki açılış: yeni sürüm sayfasını gösterdi" bekle 90 saglikli $yeni
  dogrula "deneme bitti, önceki sürüm kaldı" bekle 10 cikti_olur "/$SURUM" deneme_ve_onceki
  echo "$gecti passed, $kaldi failed"
}

# surum_senaryolari_baslat: every scenario in the background; surum_senaryolari_bekle collects
# their lines and adds their counts.
surum_senaryolari_baslat() {
  is_ana="$is/surumler"
  mkdir -p "$is_ana"
  senaryo_pidleri=()
  (senaryo_iyi) >"$is_ana/iyi.log" 2>&1 </dev/null &
  senaryo_pidleri+=($!)
  (senaryo_bozuk cikar baslamadi 30) >"$is_ana/cikar.log" 2>&1 </dev/null &
  senaryo_pidleri+=($!)
  (export KAVLEN_SAGLIK_BEKLEMESI=15; senaryo_bozuk sayfasiz saglik-yok 45) >"$is_ana/sayfasiz.log" 2>&1 </dev/null &
  senaryo_pidleri+=($!)
  (senaryo_kesik) >"$is_ana/kesik.log" 2>&1 </dev/null &
  senaryo_pidleri+=($!)
}

surum_senaryolari_bekle() {
  local p g
  for p in "${senaryo_pidleri[@]}"; do wait "$p"; done
  for g in iyi cikar sayfasiz kesik; do
    grep -v ' passed, .* failed$' "$is_ana/$g.log"
    gecti=$((gecti + $(grep -c '^  ok ' "$is_ana/$g.log")))
    kaldi=$((kaldi + $(grep -c '^  HATA ' "$is_ana/$g.log")))
    grep -q ' passed, .* failed$' "$is_ana/$g.log" || { kaldi=$((kaldi + 1)); echo "  HATA  senaryo $g yarıda bitti"; }
  done
}

# elle_geri_don VERSION: from the service panel, behind the service login and with the
# confirmation, back to the previous version while keeping the data of now.
elle_geri_don() {
  printf 'güncel veri' >"$VERI/depo/merox.sqlite"
  rm -f "$is/panel.kayit"
  KAVLEN_SAHTE_KAYIT=$(winyol "$is/panel.kayit") wine "$KUR/$PROGRAM_ADI.exe" --servis >/dev/null 2>&1 &
  bekle 60 test -s "$is/panel.kayit"
  local p="$is/panel.kayit"
  dogrula "önceki sürüme dönüş servis girişi ister" \
    icerir <(sihirbaz_istegi "$p" onceki-surum '{"onay":true}') "Bu işlem için servis girişi gerekli."
  dogrula "servis girişi" icerir <(sihirbaz_istegi "$p" servis-giris '{"kod":"abc-123"}') '"ok":true'
  dogrula "panel önceki sürümü gösteriyor" icerir <(sihirbaz_istegi "$p" surum-durumu) "\"onceki\":\"$SURUM\""
  dogrula "onaysız dönülmüyor" icerir <(sihirbaz_istegi "$p" onceki-surum '{"veri_geri":false}') "onay gerekli"
  dogrula "onayla dönülüyor" icerir <(sihirbaz_istegi "$p" onceki-surum '{"onay":true,"veri_geri":false}') \
    "Önceki sürüme ($SURUM) dönülüyor; program yeniden açılacak."
  dogrula "seçim: önceki sürüm etkin" bekle 30 cikti_olur "$SURUM" secim_degeri etkin
  dogrula "önceki sürüm açıldı ve dönüşü günlüğe yazdı" \
    bekle 60 gunlukte "SERVİS önceki sürüme dönüldü: $1 -> $SURUM (güncel veri korundu)"
  dogrula "önceki sürüm sayfasını gösterdi" bekle 60 saglikli "$SURUM"
  dogrula "elle dönüşten sonra --surum önceki sürümü yazıyor" test "$(surum_yaniti)" = "$URUN_AD $SURUM"
  dogrula "güncel veri korundu" test "$(cat "$VERI/depo/merox.sqlite")" = "güncel veri"
}
