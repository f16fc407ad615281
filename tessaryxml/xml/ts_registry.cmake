# The component's registry helper, over the platform's registry store.
add_library(tessaryxml_registry STATIC ${CMAKE_CURRENT_LIST_DIR}/ts_registry.cpp)
target_link_libraries(tessaryxml_registry PUBLIC tessaryxml_base registry)

hw_add_test(tessaryxml_registry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ts_registry_test.cpp
  LIBS tessaryxml_registry)
