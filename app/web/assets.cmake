# The page's logic: the files of app/web/js joined in the order of js/order.txt, which the page
# sandbox of the tests reads too.
set(web_js ${PROJECT_SOURCE_DIR}/app/web/js)
file(GLOB web_js_parts CONFIGURE_DEPENDS ${web_js}/*.js)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/app.js
  COMMAND ${CMAKE_COMMAND} -DLIST=${web_js}/order.txt -DOUT=${CMAKE_CURRENT_BINARY_DIR}/app.js
          -P ${PROJECT_SOURCE_DIR}/cmake/join_files.cmake
  DEPENDS ${web_js}/order.txt ${web_js_parts} ${PROJECT_SOURCE_DIR}/cmake/join_files.cmake
  COMMENT "Joining the page's scripts"
  VERBATIM)

# What the program serves and shows, built in from app/web and app/manual: the generated header
# embedded_files.h declares one constant per file (cmake/embed.cmake).
vts_embed_files(vts_assets embedded_files
  INDEX_HTML ${PROJECT_SOURCE_DIR}/app/web/index.html
  APP_JS ${CMAKE_CURRENT_BINARY_DIR}/app.js
  I18N_JS ${PROJECT_SOURCE_DIR}/app/web/i18n.js
  CAPTURE_HTML ${PROJECT_SOURCE_DIR}/app/web/captura.html
  APP_ICON ${PROJECT_SOURCE_DIR}/app/web/img/vantrisupport.ico
  IMG_EMBLEM ${PROJECT_SOURCE_DIR}/app/web/img/emblema.png
  IMG_EMBLEM_512 ${PROJECT_SOURCE_DIR}/app/web/img/emblema-512.png
  FONT_SEMI ${PROJECT_SOURCE_DIR}/app/web/font/semi.woff2
  FONT_BOLD ${PROJECT_SOURCE_DIR}/app/web/font/bold.woff2
  MANUAL_ES ${PROJECT_SOURCE_DIR}/app/manual/manual_es.md
  MANUAL_EN ${PROJECT_SOURCE_DIR}/app/manual/manual_en.md
  MANUAL_PRINT_TEMPLATE ${PROJECT_SOURCE_DIR}/app/manual/imprimir.html)
