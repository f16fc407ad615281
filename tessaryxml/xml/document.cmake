# The document. tessaryxml_tree is the tree, its attributes, the reader over UTF-8 and the
# writer, on the foundations alone; tessaryxml_document adds the entries that bring input to
# UTF-8 and the COM strings of tags and contents.
add_library(tessaryxml_tree STATIC
  ${CMAKE_CURRENT_LIST_DIR}/attribute_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/node_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parse_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tag_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree_node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_writer.cpp)
target_link_libraries(tessaryxml_tree PUBLIC tessaryxml_base)

add_library(tessaryxml_document STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tree_node_bstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_reader.cpp)
target_link_libraries(tessaryxml_document PUBLIC tessaryxml_tree tessaryxml_charset comrt charset)

hw_add_test(tessaryxml_document_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/attribute_set_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/node_pool_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/tree_node_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/xml_file_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/xml_reader_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/xml_writer_test.cpp
  LIBS tessaryxml_document)
if(TARGET tessaryxml_document_test)
  target_compile_definitions(tessaryxml_document_test PRIVATE
    TESSARYXML_TESTDATA="${CMAKE_CURRENT_LIST_DIR}/testdata")
endif()
