# The Visual C++ installer's signature is checked with WinVerifyTrust before it is started.
if(WIN32)
  target_link_libraries(kavlen_server PUBLIC wintrust crypt32)
endif()
