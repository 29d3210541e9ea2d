# The router the local application server runs in front of the application's own.
kavlen_gom(kavlen_server sunucuYonlendiricisi ${CMAKE_SOURCE_DIR}/server/yonlendirici.php)
