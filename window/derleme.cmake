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
    TARGET_DIRECTORY kavlen_window PROPERTIES COMPILE_OPTIONS "${gtk_secenekleri}")
  target_link_libraries(kavlen_window PUBLIC ${CMAKE_DL_LIBS})
  kavlen_gom(kavlen_window pencereIkonu ${CMAKE_SOURCE_DIR}/resources/ikon-512.png)
endif()
