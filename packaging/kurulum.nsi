; Installer and uninstaller of one Kavlen desktop product, per user and without administrator
; rights. Everything product-specific comes from ayar.nsh, which packaging/paket.sh writes from
; the build settings.
;
;   /S              silent install (or, for the uninstaller, silent removal that keeps the data)
;   /GUNCELLEME     update of a running program: wait for it to end, replace the program files,
;                   keep data and shortcuts, start the new program; nothing changes when the
;                   program is still running at the end of the wait
;   /BEKLE=n        that wait in seconds (default 60)
;   /SAGLIK=n       how long the new version has to show its page before the previous one
;                   comes back, in seconds (default 90; also KAVLEN_SAGLIK_BEKLEMESI)
;
; Layout: $INSTDIR\<program>.exe is a small stable entry point; each version lives whole in
; $INSTDIR\surumler\<folder>, and $INSTDIR\secim names the running one, the previous one and
; a new one on trial. A new version is written beside the old one and chosen by renaming a new
; secim over the old: a power cut leaves the old or the new program whole, and the next run of
; the installer removes a folder that was never chosen.
;   /D=folder       installation folder (last argument, NSIS's own)
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "ayar.nsh"
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "TextFunc.nsh"

!define KALDIR_ANAHTARI "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kavlen-${URUN_KOD}"
!define KALDIRICI "kaldir.exe"
!define VARSAYILAN_BEKLEME 60
!define VARSAYILAN_SAGLIK 90
; MoveFileEx: replace the target, and return only once the rename is on the disk.
!define TASI_BAYRAKLARI 9
; A file NSIS cannot write is never skipped: a half-replaced program would not start.
AllowSkipFiles off

Name "${URUN_AD}"
OutFile "${CIKTI}"
InstallDir "$LOCALAPPDATA\Programs\Kavlen\${URUN_KLASOR}"
InstallDirRegKey HKCU "${KALDIR_ANAHTARI}" "InstallLocation"
BrandingText "Kavlen ${URUN_AD} ${SURUM}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!ifdef IMZA_KOMUTU
  !uninstfinalize '${IMZA_KOMUTU} "%1"' = 0
!endif

!define MUI_ICON "${IKON}"
!define MUI_UNICON "${IKON}"
; The product's picture on the welcome and finish pages instead of the stock one.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${KARSILAMA_RESMI}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${KARSILAMA_RESMI}"
; Our own texts for every page shown: the stock language file's have a doubled blank and
; dotless spellings ("bilgisayariniza"). A message box's buttons follow the system's language,
; so its texts ask a question instead of naming a button.
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Kurulum yarıda bırakılsın mı? ${URUN_AD} kurulmadan kalır."
!define MUI_WELCOMEPAGE_TITLE "${URUN_AD} ${SURUM} kurulumu"
!define MUI_WELCOMEPAGE_TEXT "Bu sihirbaz ${URUN_AD} programını bilgisayarınıza kuracak.$\r$\n$\r$\nProgram yalnızca sizin kullanıcı hesabınız için kurulur; yönetici izni gerekmez. Verileriniz (veritabanı, yedekler, günlükler) ayrı bir klasörde durur; kurulum onlara dokunmaz.$\r$\n$\r$\nKurmak için Kur düğmesine basın."
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "${URUN_AD} kuruluyor"
!define MUI_PAGE_HEADER_SUBTEXT "Program dosyaları kopyalanıyor, lütfen bekleyin."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Kurulum tamamlandı"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "${URUN_AD} kuruldu."
!define MUI_INSTFILESPAGE_ABORTWARNING_TEXT "Kurulum yarıda kaldı"
!define MUI_INSTFILESPAGE_ABORTWARNING_SUBTEXT "${URUN_AD} kurulmadı."
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${URUN_AD} kuruldu"
!define MUI_FINISHPAGE_TEXT "${URUN_AD} bilgisayarınıza kuruldu. Programı Başlat menüsünden ya da masaüstündeki kısayoldan açabilirsiniz.$\r$\n$\r$\nİlk açılışta kurulum ekranı firma ve yönetici bilgilerinizi sorar."
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "${URUN_AD} programını şimdi aç"
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_HEADER_TEXT "${URUN_AD} kaldırılıyor"
!define MUI_PAGE_HEADER_SUBTEXT "Program bu bilgisayardan kaldırılacak."
!define MUI_UNCONFIRMPAGE_TEXT_TOP "${URUN_AD} şu klasörden kaldırılacak. Verilerinizin silinip silinmeyeceği ayrıca sorulur."
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_TEXT "${URUN_AD} kaldırılıyor"
!define MUI_PAGE_HEADER_SUBTEXT "Program dosyaları siliniyor, lütfen bekleyin."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Kaldırma tamamlandı"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "${URUN_AD} bu bilgisayardan kaldırıldı."
!define MUI_INSTFILESPAGE_ABORTWARNING_TEXT "Kaldırma yarıda kaldı"
!define MUI_INSTFILESPAGE_ABORTWARNING_SUBTEXT "${URUN_AD} tam olarak kaldırılmadı."
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Turkish"

VIProductVersion "${SURUM_DORT}"
VIFileVersion "${SURUM_DORT}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductName" "${URUN_AD}"
VIAddVersionKey /LANG=${LANG_TURKISH} "CompanyName" "Kavlen"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileDescription" "${URUN_AD} kurulumu"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileVersion" "${SURUM}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductVersion" "${SURUM}"
VIAddVersionKey /LANG=${LANG_TURKISH} "LegalCopyright" "Kavlen"

Var Guncelleme
Var BeklemeSn
Var VeriKlasoru
Var SaglikSn
Var EskiEtkin
Var EskiOnceki
Var YeniKlasor

; ---- shared by installer and uninstaller ------------------------------------------------------

; The data folder as the program finds it: KAVLEN_VERI, else LOCALAPPDATA\Kavlen\<product>.
!macro VERI_KLASORU_BUL un
Function ${un}veriKlasoruBul
  ReadEnvStr $VeriKlasoru "KAVLEN_VERI"
  ${If} $VeriKlasoru == ""
    ReadEnvStr $0 "LOCALAPPDATA"
    ${If} $0 == ""
      StrCpy $0 "$LOCALAPPDATA"
    ${EndIf}
    StrCpy $VeriKlasoru "$0\Kavlen\${URUN_KLASOR}"
  ${EndIf}
FunctionEnd
!macroend
!insertmacro VERI_KLASORU_BUL ""
!insertmacro VERI_KLASORU_BUL "un."

; Appends "YYYY-MM-DD HH:MM:SS <message>" in UTF-8 to kurulum.log in the data folder, the way
; the program writes its own log. The message is on the stack.
!macro GUNLUK_YAZ un
Function ${un}gunlukYaz
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  System::Call '*(&i2,&i2,&i2,&i2,&i2,&i2,&i2,&i2) p .r8'
  System::Call 'kernel32::GetLocalTime(p r8)'
  System::Call '*$8(&i2 .r1, &i2 .r2, &i2, &i2 .r3, &i2 .r4, &i2 .r5, &i2 .r6, &i2)'
  System::Free $8
  IntFmt $2 "%02d" $2
  IntFmt $3 "%02d" $3
  IntFmt $4 "%02d" $4
  IntFmt $5 "%02d" $5
  IntFmt $6 "%02d" $6
  StrCpy $0 "$1-$2-$3 $4:$5:$6 $0$\n"
  CreateDirectory "$VeriKlasoru"
  ; FILE_APPEND_DATA, shared for read/write/delete, OPEN_ALWAYS
  System::Call 'kernel32::CreateFileW(w "$VeriKlasoru\kurulum.log", i 4, i 7, p 0, i 4, i 0x80, p 0) p .r1'
  ${If} $1 != -1
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i .r2'
    System::Alloc $2
    Pop $7
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p r7, i r2, p 0, p 0) i .r2'
    IntOp $2 $2 - 1
    System::Call 'kernel32::WriteFile(p r1, p r7, i r2, *i .r3, p 0)'
    System::Free $7
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro GUNLUK_YAZ ""
!insertmacro GUNLUK_YAZ "un."

; Waits up to $BeklemeSn seconds until no instance holds the program's single-instance mutex and
; the executable can be opened for writing. $0 is 1 when it may be replaced, 0 otherwise.
!macro PROGRAM_BEKLE un
Function ${un}programBekle
  Push $1
  Push $2
  Push $3
  StrCpy $0 0
  StrCpy $2 0
  IntOp $3 $BeklemeSn * 4
  ${Do}
    ; SYNCHRONIZE access is enough to learn whether the mutex exists.
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\Kavlen-${URUN_KOD}") p .r1'
    ${If} $1 != 0
      System::Call 'kernel32::CloseHandle(p r1)'
    ${ElseIfNot} ${FileExists} "$INSTDIR\${PROGRAM}"
      StrCpy $0 1
    ${Else}
      ClearErrors
      FileOpen $1 "$INSTDIR\${PROGRAM}" a
      ${IfNot} ${Errors}
        FileClose $1
        StrCpy $0 1
      ${EndIf}
    ${EndIf}
    ${If} $0 == 1
    ${OrIf} $2 >= $3
      ${Break}
    ${EndIf}
    Sleep 250
    IntOp $2 $2 + 1
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
FunctionEnd
!macroend
!insertmacro PROGRAM_BEKLE ""
!insertmacro PROGRAM_BEKLE "un."

; Asks the user to close a running program (interactive runs) or waits for it (silent runs).
; Quits when it cannot be replaced.
!macro PROGRAM_KAPALI_OLSUN un
Function ${un}programKapaliOlsun
  Push $0
  ${If} ${Silent}
    Call ${un}programBekle
    ${If} $0 != 1
      Push "${URUN_AD} hâlâ açık; değişiklik yapılmadı."
      Call ${un}gunlukYaz
      SetErrorLevel 3
      Quit
    ${EndIf}
  ${Else}
    StrCpy $BeklemeSn 0
    ${Do}
      Call ${un}programBekle
      ${If} $0 == 1
        ${Break}
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${URUN_AD} açık. Programı kapattıktan sonra yeniden denensin mi?" IDRETRY +2
      Quit
    ${Loop}
  ${EndIf}
  Pop $0
FunctionEnd
!macroend
!insertmacro PROGRAM_KAPALI_OLSUN ""
!insertmacro PROGRAM_KAPALI_OLSUN "un."

; ---- installer ---------------------------------------------------------------------------------

Function .onInit
  SetShellVarContext current
  Call veriKlasoruBul
  ${GetParameters} $R0
  StrCpy $Guncelleme 0
  ClearErrors
  ${GetOptions} $R0 "/GUNCELLEME" $R1
  ${IfNot} ${Errors}
    StrCpy $Guncelleme 1
    SetSilent silent
  ${EndIf}
  StrCpy $BeklemeSn ${VARSAYILAN_BEKLEME}
  ClearErrors
  ${GetOptions} $R0 "/BEKLE=" $R1
  ${IfNot} ${Errors}
    IntOp $BeklemeSn $R1 + 0
  ${EndIf}
  StrCpy $SaglikSn ${VARSAYILAN_SAGLIK}
  ReadEnvStr $R1 "KAVLEN_SAGLIK_BEKLEMESI"
  ${If} $R1 != ""
    IntOp $SaglikSn $R1 + 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/SAGLIK=" $R1
  ${IfNot} ${Errors}
    IntOp $SaglikSn $R1 + 0
  ${EndIf}
  ${If} $SaglikSn <= 0
    StrCpy $SaglikSn ${VARSAYILAN_SAGLIK}
  ${EndIf}
  ${If} $Guncelleme == 1
    Push "güncelleme ${SURUM} başladı, ${URUN_AD} kapanması bekleniyor"
    Call gunlukYaz
  ${EndIf}
  Call programKapaliOlsun
FunctionEnd

; ---- the versions' folders and the choice between them ----------------------------------------

; Reads $INSTDIR\secim into $EskiEtkin and $EskiOnceki (empty when absent).
Function secimOku
  Push $0
  Push $1
  StrCpy $EskiEtkin ""
  StrCpy $EskiOnceki ""
  ClearErrors
  FileOpen $0 "$INSTDIR\secim" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $0 $1
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ${TrimNewLines} $1 $1
      ${If} $1 S== ""
        ${Continue}
      ${EndIf}
      StrCpy $R9 $1 6
      ${If} $R9 S== "etkin="
        StrCpy $EskiEtkin $1 "" 6
      ${EndIf}
      StrCpy $R9 $1 7
      ${If} $R9 S== "onceki="
        StrCpy $EskiOnceki $1 "" 7
      ${EndIf}
    ${Loop}
    FileClose $0
  ${EndIf}
  ; Only a whole folder counts.
  ${IfNot} ${FileExists} "$INSTDIR\surumler\$EskiEtkin\tamam"
    StrCpy $EskiEtkin ""
  ${EndIf}
  ${IfNot} ${FileExists} "$INSTDIR\surumler\$EskiOnceki\tamam"
    StrCpy $EskiOnceki ""
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Removes every folder under surumler but the chosen and the previous one: what an installer
; that was cut off left, and versions older than the previous.
Function artiklariSil
  Push $0
  Push $1
  FindFirst $0 $1 "$INSTDIR\surumler\*.*"
  ${DoWhile} $1 != ""
    ${If} $1 != "."
    ${AndIf} $1 != ".."
    ${AndIf} $1 != $EskiEtkin
    ${AndIf} $1 != $EskiOnceki
      RMDir /r "$INSTDIR\surumler\$1"
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
  Pop $1
  Pop $0
FunctionEnd

; Renames $0 over $1 in one step (MoveFileEx); sets the error flag on failure.
Function tasi
  Push $2
  System::Call 'kernel32::MoveFileExW(w r0, w r1, i ${TASI_BAYRAKLARI}) i .r2'
  ${If} $2 == 0
    SetErrors
  ${EndIf}
  Pop $2
FunctionEnd

; Tests pause here to cut the installer off at a known step (KAVLEN_KURULUM_DURAK=<step>).
!macro DURAK ad
  ; ReadEnvStr sets the error flag for a missing variable: the flag of the steps before is kept.
  StrCpy $R6 0
  IfErrors 0 +2
    StrCpy $R6 1
  ReadEnvStr $R8 "KAVLEN_KURULUM_DURAK"
  ClearErrors
  ${If} $R6 == 1
    SetErrors
  ${EndIf}
  ${If} $R8 == "${ad}"
    Push "kurulum ${ad} adımında bekliyor"
    Call gunlukYaz
    Sleep 120000
  ${EndIf}
!macroend

; Leaves with exit code 4 when a step of the switch fails; the program as it was stays chosen.
!macro GECIS_HATASI metin
  Push "güncelleme ${SURUM} kurulamadı: ${metin}; önceki program yerinde"
  Call gunlukYaz
  SetErrorLevel 4
  Quit
!macroend

Section
  SetShellVarContext current
  SetOverwrite on
  Call secimOku
  Call artiklariSil
  ; The new folder: the version's own name, or the first free one beside it when that version
  ; is installed again over itself.
  StrCpy $YeniKlasor "${SURUM}"
  StrCpy $0 1
  ${DoWhile} ${FileExists} "$INSTDIR\surumler\$YeniKlasor\*.*"
    IntOp $0 $0 + 1
    StrCpy $YeniKlasor "${SURUM}-$0"
  ${Loop}
  StrCpy $R7 "$INSTDIR\surumler\$YeniKlasor"
  SetOutPath "$R7"
  ClearErrors
  File "${KAYNAK}\surum\${PROGRAM}"
  !insertmacro DURAK "dosyalar"
  File /r "${KAYNAK}\surum\app"
!ifdef WEBVIEW2
  File "${KAYNAK}\surum\WebView2Loader.dll"
!endif
!ifdef BILESEN
  File /r "${KAYNAK}\surum\bilesen"
!endif
  ${If} ${Errors}
    !insertmacro GECIS_HATASI "dosyalar yazılamadı"
  ${EndIf}
  FileOpen $0 "$R7\surum" w
  FileWrite $0 "${SURUM}"
  FileClose $0
  ; Written last: the folder is whole.
  FileOpen $0 "$R7\tamam" w
  FileClose $0
  ${IfNot} ${FileExists} "$R7\tamam"
    !insertmacro GECIS_HATASI "klasör tamamlanamadı"
  ${EndIf}
  !insertmacro DURAK "tamam"

  ; The entry point and the uninstaller, each written beside the old one and renamed over it.
  SetOutPath "$INSTDIR"
  File "/oname=$INSTDIR\${PROGRAM}.yeni" "${KAYNAK}\${PROGRAM}"
  StrCpy $0 "$INSTDIR\${PROGRAM}.yeni"
  StrCpy $1 "$INSTDIR\${PROGRAM}"
  ClearErrors
  Call tasi
  ${If} ${Errors}
    !insertmacro GECIS_HATASI "giriş programı değiştirilemedi"
  ${EndIf}
  WriteUninstaller "$INSTDIR\${KALDIRICI}.yeni"
  StrCpy $0 "$INSTDIR\${KALDIRICI}.yeni"
  StrCpy $1 "$INSTDIR\${KALDIRICI}"
  Call tasi

  ; The switch: one rename. The old version stays as the previous one; with one there, the new
  ; version is on trial until it has shown its page.
  FileOpen $0 "$INSTDIR\secim.yeni" w
  FileWrite $0 "etkin=$YeniKlasor$\n"
  ${If} $EskiEtkin != ""
    FileWrite $0 "onceki=$EskiEtkin$\n"
    FileWrite $0 "deneme=$YeniKlasor$\n"
  ${EndIf}
  FileWrite $0 "bekleme=$SaglikSn$\n"
  FileClose $0
  StrCpy $0 "$INSTDIR\secim.yeni"
  StrCpy $1 "$INSTDIR\secim"
  ClearErrors
  Call tasi
  ${If} ${Errors}
    !insertmacro GECIS_HATASI "sürüm seçimi değiştirilemedi"
  ${EndIf}
  !insertmacro DURAK "gecis"
  ; The version before the previous one goes.
  StrCpy $EskiOnceki $EskiEtkin
  StrCpy $EskiEtkin $YeniKlasor
  Call artiklariSil
  ; Files of the layout before versions' folders.
  Delete "$INSTDIR\WebView2Loader.dll"
  RMDir /r "$INSTDIR\app"
  RMDir /r "$INSTDIR\bilesen"

  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "DisplayName" "${URUN_AD}"
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "DisplayVersion" "${SURUM}"
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "Publisher" "Kavlen"
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "UninstallString" '"$INSTDIR\${KALDIRICI}"'
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "QuietUninstallString" '"$INSTDIR\${KALDIRICI}" /S'
  WriteRegDWORD HKCU "${KALDIR_ANAHTARI}" "NoModify" 1
  WriteRegDWORD HKCU "${KALDIR_ANAHTARI}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${KALDIR_ANAHTARI}" "EstimatedSize" $0

!if "${URUN_KOD}" == "nuvami"
  ; Mail links: a class of our own, announced as a capability so the user can choose it in
  ; the default apps; the per-user mailto class is taken only while no one else holds it.
  !define POSTA_SINIFI "Kavlen.${URUN_KLASOR}.mailto"
  !define POSTA_KOMUTU '"$INSTDIR\${PROGRAM}" "%1"'
  WriteRegStr HKCU "Software\Classes\${POSTA_SINIFI}" "" "URL:MailTo"
  WriteRegStr HKCU "Software\Classes\${POSTA_SINIFI}" "URL Protocol" ""
  WriteRegStr HKCU "Software\Classes\${POSTA_SINIFI}\DefaultIcon" "" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "Software\Classes\${POSTA_SINIFI}\shell\open\command" "" '${POSTA_KOMUTU}'
  WriteRegStr HKCU "Software\Kavlen\${URUN_KLASOR}\Capabilities" "ApplicationName" "${URUN_AD}"
  WriteRegStr HKCU "Software\Kavlen\${URUN_KLASOR}\Capabilities" "ApplicationDescription" "Kavlen e-posta istemcisi"
  WriteRegStr HKCU "Software\Kavlen\${URUN_KLASOR}\Capabilities\URLAssociations" "mailto" "${POSTA_SINIFI}"
  WriteRegStr HKCU "Software\RegisteredApplications" "${URUN_AD}" "Software\Kavlen\${URUN_KLASOR}\Capabilities"
  ReadRegStr $0 HKCU "Software\Classes\mailto\shell\open\command" ""
  ${If} $0 == ""
  ${OrIf} $0 == '${POSTA_KOMUTU}'
    WriteRegStr HKCU "Software\Classes\mailto" "" "URL:MailTo"
    WriteRegStr HKCU "Software\Classes\mailto" "URL Protocol" ""
    WriteRegStr HKCU "Software\Classes\mailto\DefaultIcon" "" "$INSTDIR\${PROGRAM},0"
    WriteRegStr HKCU "Software\Classes\mailto\shell\open\command" "" '${POSTA_KOMUTU}'
  ${EndIf}
!endif

  ${If} $Guncelleme == 1
    ; An update keeps the shortcuts as the user left them.
    Push "güncelleme ${SURUM} kuruldu, ${URUN_AD} başlatılıyor"
    Call gunlukYaz
    ; Started through the shell, as the user and in a normal window, whatever this installer's
    ; own start looked like.
    SetOutPath "$INSTDIR"
    ExecShell "open" "$INSTDIR\${PROGRAM}" "" SW_SHOWNORMAL
  ${Else}
    CreateShortcut "$SMPROGRAMS\${URUN_AD}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
    CreateShortcut "$DESKTOP\${URUN_AD}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
  ${EndIf}
SectionEnd

; ---- uninstaller -------------------------------------------------------------------------------

Function un.onInit
  SetShellVarContext current
  Call un.veriKlasoruBul
  StrCpy $BeklemeSn ${VARSAYILAN_BEKLEME}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.programKapaliOlsun
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\${PROGRAM}.yeni"
  RMDir /r "$INSTDIR\surumler"
  Delete "$INSTDIR\secim"
  Delete "$INSTDIR\secim.yeni"
  Delete "$INSTDIR\WebView2Loader.dll"
  RMDir /r "$INSTDIR\app"
  RMDir /r "$INSTDIR\bilesen"
  Delete "$INSTDIR\${KALDIRICI}"
  Delete "$INSTDIR\${KALDIRICI}.yeni"
  ; Only emptied folders go; a folder the user chose for more than this program stays.
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs\Kavlen"
  Delete "$SMPROGRAMS\${URUN_AD}.lnk"
  Delete "$DESKTOP\${URUN_AD}.lnk"
  DeleteRegKey HKCU "${KALDIR_ANAHTARI}"
  ; The start at login, when the service panel switched it on (the program names it so).
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "Kavlen-${URUN_KOD}"

!if "${URUN_KOD}" == "nuvami"
  DeleteRegKey HKCU "Software\Classes\Kavlen.${URUN_KLASOR}.mailto"
  DeleteRegValue HKCU "Software\RegisteredApplications" "${URUN_AD}"
  DeleteRegKey HKCU "Software\Kavlen\${URUN_KLASOR}"
  DeleteRegKey /ifempty HKCU "Software\Kavlen"
  ReadRegStr $0 HKCU "Software\Classes\mailto\shell\open\command" ""
  ${If} $0 == '"$INSTDIR\${PROGRAM}" "%1"'
    DeleteRegKey HKCU "Software\Classes\mailto"
  ${EndIf}
!endif

  ; The data (database, backups, logs) stays unless the user asks otherwise; only the standard
  ; data folder is ever removed, never one named by KAVLEN_VERI.
  ReadEnvStr $0 "LOCALAPPDATA"
  ${If} $0 == ""
    StrCpy $0 "$LOCALAPPDATA"
  ${EndIf}
  StrCpy $0 "$0\Kavlen\${URUN_KLASOR}"
  ${If} ${FileExists} "$0\*.*"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Verileriniz de silinsin mi? (veritabanı, yedekler ve günlükler)$\n$\n$0$\n$\nSilinmezse veriler bu klasörde kalır; program yeniden kurulunca kaldığı yerden devam eder." /SD IDNO IDYES sil IDNO birak
    sil:
      RMDir /r "$0"
      RMDir "$0\.."
    birak:
  ${EndIf}
SectionEnd
