# Authenticode checks of downloaded installers use WinVerifyTrust.
if(WIN32)
  target_link_libraries(kavlen_core PUBLIC wintrust crypt32)
endif()
