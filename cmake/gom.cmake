# Embeds a file in a library as `extern const std::string_view AD;` in namespace kavlen.
function(kavlen_gom hedef ad dosya)
  set(cikti ${CMAKE_BINARY_DIR}/uretilen/gomulu_${ad}.cpp)
  add_custom_command(OUTPUT ${cikti}
    COMMAND ${CMAKE_COMMAND} -DGIRDI=${dosya} -DCIKTI=${cikti} -DAD=${ad} -P ${CMAKE_SOURCE_DIR}/cmake/gom_yaz.cmake
    DEPENDS ${dosya} ${CMAKE_SOURCE_DIR}/cmake/gom_yaz.cmake
    VERBATIM)
  target_sources(${hedef} PRIVATE ${cikti})
endfunction()
