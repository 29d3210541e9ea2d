# Release executables ship without their debug information; it stays beside them as
# <file>.debug, tied by a debug link, so a crash report can still be read against it.
function(kavlen_ayikla hedef)
  if(NOT CMAKE_OBJCOPY)
    message(WARNING "objcopy yok: ${hedef} ayıklanmadan kalıyor")
    return()
  endif()
  set(dosya $<TARGET_FILE:${hedef}>)
  add_custom_command(TARGET ${hedef} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${dosya} ${dosya}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${dosya}.debug ${dosya}
    VERBATIM)
endfunction()
