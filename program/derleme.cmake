# Benchmark of the loopback servers (Linux build only, not part of the tests): it starts the
# built program with the stand-in browser.
if(NOT WIN32 AND EXISTS ${CMAKE_SOURCE_DIR}/bench/sunucu_olcum.cpp)
  add_executable(sunucu_olcum EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/sunucu_olcum.cpp)
  # The tests' helpers too (the php servers of a port, found through /proc).
  target_link_libraries(sunucu_olcum PRIVATE kavlen_kok kavlen_test_ortak)
  target_compile_definitions(sunucu_olcum PRIVATE
    KAVLEN_KAYNAK_KLASORU="${CMAKE_SOURCE_DIR}"
    KAVLEN_DERLEME_KLASORU="${CMAKE_BINARY_DIR}")
  set_target_properties(sunucu_olcum PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  # The stand-in browser is one of the test doubles, defined later.
  if(KAVLEN_TESTLER)
    add_dependencies(sunucu_olcum kavlen_program tarayici_sahte)
  else()
    add_dependencies(sunucu_olcum kavlen_program)
  endif()
endif()

# The stable entry point of the Windows layout (program/baslatici): the executable the
# shortcuts name, which runs the chosen version from its folder under surumler.
if(WIN32)
  add_executable(kavlen_baslatici ${CMAKE_SOURCE_DIR}/program/baslatici/baslatici_windows.cpp
    ${CMAKE_BINARY_DIR}/uretilen/kavlen.rc)
  target_link_libraries(kavlen_baslatici PRIVATE kavlen_core)
  target_link_options(kavlen_baslatici PRIVATE -mwindows)
  set_target_properties(kavlen_baslatici PROPERTIES OUTPUT_NAME ${KAVLEN_PROGRAM_ADI}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/baslatici)
  kavlen_ayikla(kavlen_baslatici)
endif()
