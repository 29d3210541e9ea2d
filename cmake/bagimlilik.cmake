# Dependencies of every library, per platform.
add_library(kavlen_bagimlilik INTERFACE)
find_package(Threads REQUIRED)
target_link_libraries(kavlen_bagimlilik INTERFACE Threads::Threads)
if(WIN32)
  # The cross build must never see /usr/include as a whole: glibc's headers would
  # shadow mingw's. Stage links to the header-only libraries we use.
  set(_ic ${CMAKE_BINARY_DIR}/ic)
  file(MAKE_DIRECTORY ${_ic})
  foreach(k nlohmann boost)
    if(NOT EXISTS ${_ic}/${k})
      file(CREATE_LINK /usr/include/${k} ${_ic}/${k} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(kavlen_bagimlilik SYSTEM INTERFACE ${_ic})
  target_compile_definitions(kavlen_bagimlilik INTERFACE BOOST_ALL_NO_LIB)
  target_link_libraries(kavlen_bagimlilik INTERFACE
    z winhttp bcrypt ws2_32 mswsock ole32 shell32 user32 advapi32 setupapi hid dwmapi gdi32 comctl32 uuid)
  target_link_options(kavlen_bagimlilik INTERFACE -static -static-libgcc -static-libstdc++)
else()
  find_package(ZLIB REQUIRED)
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)
  # libcurl is loaded at run time on the first request (core/http_posix.cpp): only its headers.
  target_include_directories(kavlen_bagimlilik SYSTEM INTERFACE
    $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(kavlen_bagimlilik INTERFACE ZLIB::ZLIB OpenSSL::Crypto ${CMAKE_DL_LIBS})
endif()
