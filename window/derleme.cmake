# The Linux embedded window: WebKitGTK and AppIndicator are bound at run time (dlopen), so the
# program starts without them. Only the two GTK files see their headers.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(KAVLEN_GTK REQUIRED webkit2gtk-4.1 ayatana-appindicator3-0.1)
  set(gtk_secenekleri ${KAVLEN_GTK_CFLAGS_OTHER})
  foreach(d IN LISTS KAVLEN_GTK_INCLUDE_DIRS)
    list(APPEND gtk_secenekleri -isystem ${d})
  endforeach()
  set_source_files_properties(${CMAKE_SOURCE_DIR}/window/pencere_linux.cpp ${CMAKE_SOURCE_DIR}/window/tepsi_linux.cpp
    ${CMAKE_SOURCE_DIR}/window/mesaj_linux.cpp ${CMAKE_SOURCE_DIR}/window/yazdirma_linux.cpp
    TARGET_DIRECTORY kavlen_window PROPERTIES COMPILE_OPTIONS "${gtk_secenekleri}")
  target_link_libraries(kavlen_window PUBLIC ${CMAKE_DL_LIBS})
  kavlen_gom(kavlen_window pencereIkonu ${CMAKE_SOURCE_DIR}/resources/ikon-512.png)
  kavlen_gom(kavlen_window pencereSimgesi ${CMAKE_SOURCE_DIR}/resources/ikon-128.png)
endif()

# Window benchmark (not part of the tests): our embedded view against a bare WebKitGTK host.
if(NOT WIN32 AND EXISTS ${CMAKE_SOURCE_DIR}/bench/pencere_olcum.cpp)
  pkg_check_modules(KAVLEN_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
  add_executable(webkit_yanki EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/webkit_yanki.cpp)
  target_link_libraries(webkit_yanki PRIVATE PkgConfig::KAVLEN_WEBKIT)
  add_executable(pencere_olcum EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/pencere_olcum.cpp)
  target_link_libraries(pencere_olcum PRIVATE kavlen_window kavlen_server)
  target_compile_definitions(pencere_olcum PRIVATE KAVLEN_KAYNAK_KLASORU="${CMAKE_SOURCE_DIR}")
  add_dependencies(pencere_olcum webkit_yanki)
  # Start figures: the program's exec to its page against a bare viewer (bench/acilis_olcum.cpp).
  add_executable(webkit_gosterici EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/webkit_gosterici.cpp)
  target_link_libraries(webkit_gosterici PRIVATE PkgConfig::KAVLEN_WEBKIT)
  pkg_check_modules(KAVLEN_X11 REQUIRED IMPORTED_TARGET x11)
  add_executable(acilis_olcum EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/acilis_olcum.cpp)
  target_link_libraries(acilis_olcum PRIVATE PkgConfig::KAVLEN_X11)
  add_dependencies(acilis_olcum webkit_gosterici kavlen_program)
  set_target_properties(webkit_yanki pencere_olcum webkit_gosterici acilis_olcum PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
