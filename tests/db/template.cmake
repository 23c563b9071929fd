# Checks of the built template database (resources/template); included by CMakeLists.txt.
pq47_test(template_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TemplateTest.cpp LIBS Qt6::Sql)
add_dependencies(template_tests pq47_template)
