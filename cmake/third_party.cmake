# Header-only libraries from Debian's packages, and GoogleTest built from its Debian sources.
#
# The cross compiler cannot take /usr/include wholesale (it would pick up glibc headers), so it
# gets a folder that holds only links to the two header trees it needs.
set(VTS_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party_include)
file(MAKE_DIRECTORY ${VTS_THIRD_PARTY_INCLUDE})
foreach(tree boost nlohmann)
  if(NOT EXISTS /usr/include/${tree})
    message(FATAL_ERROR "/usr/include/${tree} is missing: run the set-up script first")
  endif()
  if(NOT EXISTS ${VTS_THIRD_PARTY_INCLUDE}/${tree})
    file(CREATE_LINK /usr/include/${tree} ${VTS_THIRD_PARTY_INCLUDE}/${tree} SYMBOLIC)
  endif()
endforeach()

add_library(vts_third_party INTERFACE)
target_include_directories(vts_third_party SYSTEM INTERFACE ${VTS_THIRD_PARTY_INCLUDE})
target_compile_definitions(vts_third_party INTERFACE
  BOOST_ALL_NO_LIB BOOST_ASIO_NO_DEPRECATED)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main gmock gmock_main)
  if(TARGET ${t})
    # GoogleTest's own sources are not held to this project's warning flags.
    target_compile_options(${t} PRIVATE -w $<$<CONFIG:Release>:-O1>)
  endif()
endforeach()
