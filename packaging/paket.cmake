# Release packaging settings. `make paket` (packaging/paket.sh) reads them from
# uretilen/paket.env of the Windows and the Linux build folder.
set(KAVLEN_PAKET_UYGULAMA "${CMAKE_SOURCE_DIR}/examples/app" CACHE PATH "web application folder shipped as app/")
set(KAVLEN_PAKET_WEBVIEW2 "" CACHE FILEPATH "x64 WebView2Loader.dll shipped beside the program (empty: none)")
set(KAVLEN_PAKET_BILESEN "" CACHE PATH "folder whose files are shipped in bilesen/, e.g. the PHP package (empty: none)")
# Code signing: a certificate (PEM, DER or PKCS#12) and its key; the key's pass phrase is read
# from a file so that it never lands in the build cache.
set(KAVLEN_IMZA_SERTIFIKA "" CACHE FILEPATH "code signing certificate (empty: not signed)")
set(KAVLEN_IMZA_ANAHTAR "" CACHE FILEPATH "private key of the certificate (empty for PKCS#12)")
set(KAVLEN_IMZA_PAROLA_DOSYASI "" CACHE FILEPATH "file holding the key's pass phrase (empty: none)")
set(KAVLEN_IMZA_ZAMAN "" CACHE STRING "time-stamp server address for signatures (empty: none)")
configure_file(${CMAKE_SOURCE_DIR}/packaging/paket.env.in ${CMAKE_BINARY_DIR}/uretilen/paket.env @ONLY)
