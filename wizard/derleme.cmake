# The wizard page template and the product icon, embedded in the program.
kavlen_gom(kavlen_wizard sihirbazSayfasi ${CMAKE_SOURCE_DIR}/wizard/sayfa.html)
if(EXISTS ${CMAKE_SOURCE_DIR}/resources/ikon-512.png)
  kavlen_gom(kavlen_wizard sihirbazIkonu ${CMAKE_SOURCE_DIR}/resources/ikon-512.png)
else()
  # Without the drawing the wizard answers /ikon.png with 404.
  file(WRITE ${CMAKE_BINARY_DIR}/uretilen/ikon-yok.png "")
  kavlen_gom(kavlen_wizard sihirbazIkonu ${CMAKE_BINARY_DIR}/uretilen/ikon-yok.png)
endif()
