# The router the local application server runs in front of the application's own.
kavlen_gom(kavlen_server sunucuYonlendiricisi ${CMAKE_SOURCE_DIR}/server/yonlendirici.php)
# The owner of a taken port comes from the TCP tables of the IP helper.
if(WIN32)
  target_link_libraries(kavlen_server PUBLIC iphlpapi)
endif()
