# The component's charset layer: names and code pages, tables, conversions.
add_library(tessaryxml_charset STATIC
  ${CMAKE_CURRENT_LIST_DIR}/charset_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_sanitize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_table_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_tables.cpp)
target_link_libraries(tessaryxml_charset PUBLIC charset)

hw_add_test(tessaryxml_charset_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/charset_names_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/charset_tables_test.cpp
  LIBS tessaryxml_charset)
