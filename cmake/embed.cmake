# Builds files of the source tree (the web client, the manuals, the icon) into the program.
#
# vts_embed_files(<target> <header-name> NAME path NAME path ...)
# makes a static library <target> whose generated header <header-name>.h declares one
#   extern const std::string_view NAME;
# per file. The bytes are generated from the files at build time, so editing a page or a
# manual only needs a rebuild.
set(VTS_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(vts_embed_files target header)
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_gen)
  file(MAKE_DIRECTORY ${gen_dir})
  set(decls "")
  set(sources "")
  list(LENGTH ARGN n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET ARGN ${i} name)
    list(GET ARGN ${j} path)
    get_filename_component(path ${path} ABSOLUTE)
    set(out ${gen_dir}/${name}.cpp)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DIN=${path} -DOUT=${out} -P ${VTS_EMBED_SCRIPT}
      DEPENDS ${path} ${VTS_EMBED_SCRIPT}
      COMMENT "Embedding ${name}"
      VERBATIM)
    list(APPEND sources ${out})
    string(APPEND decls "extern const std::string_view ${name};\n")
  endforeach()
  set(h ${gen_dir}/${header}.h)
  set(text "// Generated from the files named in CMakeLists.txt; do not edit.\n#pragma once\n#include <string_view>\n\n${decls}")
  if(EXISTS ${h})
    file(READ ${h} old)
  else()
    set(old "")
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${h} "${text}")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${gen_dir})
endfunction()
