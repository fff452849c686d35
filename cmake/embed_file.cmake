# cmake -DNAME=<symbol> -DIN=<file> -DOUT=<source> -P embed_file.cmake
# Writes a C++ source that defines NAME as a std::string_view over the file's bytes.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the array into lines of 32 bytes so compilers and diffs stay comfortable.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}
"// Generated from ${IN}; do not edit.\n"
"#include <string_view>\n"
"namespace { alignas(16) const unsigned char bytes[${size} + 1] = {\n${bytes}0x00};\n}\n"
"extern const std::string_view ${NAME}(reinterpret_cast<const char*>(bytes), ${size});\n")
