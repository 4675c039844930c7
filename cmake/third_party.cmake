# JsonCpp and libb64 built from the unpacked Debian source packages, with
# whatever compile options the including file has set.
set(JSONCPP_DIR "${THIRD_PARTY_DIR}/jsoncpp")
set(LIBB64_DIR "${THIRD_PARTY_DIR}/libb64")
if(NOT EXISTS "${JSONCPP_DIR}/src/lib_json/json_value.cpp" OR NOT EXISTS "${LIBB64_DIR}/src/cdecode.c")
  message(FATAL_ERROR "JsonCpp or libb64 sources missing under ${THIRD_PARTY_DIR}: run scripts/setup")
endif()

add_library(jsoncpp_static STATIC
  ${JSONCPP_DIR}/src/lib_json/json_reader.cpp
  ${JSONCPP_DIR}/src/lib_json/json_value.cpp
  ${JSONCPP_DIR}/src/lib_json/json_writer.cpp)
target_include_directories(jsoncpp_static SYSTEM PUBLIC ${JSONCPP_DIR}/include)
target_compile_options(jsoncpp_static PRIVATE -w)

add_library(b64_static STATIC ${LIBB64_DIR}/src/cdecode.c ${LIBB64_DIR}/src/cencode.c)
target_include_directories(b64_static SYSTEM PUBLIC ${LIBB64_DIR}/include)
target_compile_options(b64_static PRIVATE -w)
