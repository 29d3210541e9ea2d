# The page script travels inside the program as one constant.
kavlen_gom(kavlen_bridge kopruBetigi ${CMAKE_SOURCE_DIR}/bridge/kopru.js)

# Bridge benchmark (Linux build only, not part of the tests).
if(NOT WIN32 AND EXISTS ${CMAKE_SOURCE_DIR}/bench/kopru_olcum.cpp)
  add_executable(kopru_olcum EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/kopru_olcum.cpp)
  target_link_libraries(kopru_olcum PRIVATE kavlen_bridge)
  set_target_properties(kopru_olcum PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()

# Raw printing benchmark against `lp -o raw` (Linux build only, not part of the tests).
if(NOT WIN32 AND EXISTS ${CMAKE_SOURCE_DIR}/bench/yazici_olcum.cpp)
  add_executable(yazici_olcum EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/yazici_olcum.cpp)
  target_link_libraries(yazici_olcum PRIVATE kavlen_bridge kavlen_test_ortak)
  set_target_properties(yazici_olcum PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
