# The component's charset layer: names and code pages, the single-byte tables, the conversions
# over the system converter, character strings and the conversion with substitutes.
add_library(tessaryxml_charset STATIC
  ${CMAKE_CURRENT_LIST_DIR}/charset_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_convert_bstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_mbstring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_multilang.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_sanitize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_substitutes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_table_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_utf8_cache.cpp)
target_link_libraries(tessaryxml_charset PUBLIC tessaryxml_base charset comrt)

set(tessaryxml_charset_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/charset_bstr_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/charset_convert_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/charset_mbstring_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/charset_multilang_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/charset_names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/charset_substitutes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/charset_tables_test.cpp)

hw_add_test(tessaryxml_charset_test SOURCES ${tessaryxml_charset_tests} LIBS tessaryxml_charset)
