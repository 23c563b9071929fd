# pq47_library(name SOURCES ... LIBS ...): one static library per source folder.
function(pq47_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# pq47_test(name SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
function(pq47_test name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${name} PRIVATE pq47_testmain_gui ${A_LIBS})
  else()
    target_link_libraries(${name} PRIVATE pq47_testmain ${A_LIBS})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  add_test(NAME ${name} COMMAND ${name})
  # The sanitizers make the window tests several times slower; they still run whole.
  set(timeout 300)
  if(PQ47_SANITIZE)
    set(timeout 1500)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PQ47_TEST_BIN=${CMAKE_BINARY_DIR};PQ47_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT ${timeout})
endfunction()
