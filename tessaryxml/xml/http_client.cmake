# The HTTP client over the platform's internet handles, and its tests against loopback servers.
add_library(tessaryxml_http STATIC
  ${CMAKE_CURRENT_LIST_DIR}/http_download.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tessary_http.cpp)
target_link_libraries(tessaryxml_http PUBLIC tessaryxml_base inet)

hw_add_test(tessaryxml_http_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/tessary_http_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/http_download_test.cpp
  LIBS tessaryxml_http)
if(TARGET tessaryxml_http_test)
  target_compile_definitions(tessaryxml_http_test PRIVATE
    TESSARYXML_TESTDATA="${CMAKE_CURRENT_LIST_DIR}/testdata"
    INET_TEST_SERVERS="${PROJECT_SOURCE_DIR}/platform/inet/tests/testdata/http_test_servers.py")
endif()
