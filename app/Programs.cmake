# The program and its message-box helper, both at the top of the build tree.
add_executable(quilvane ${CMAKE_SOURCE_DIR}/app/main.cpp)
target_link_libraries(quilvane PRIVATE qv_all)

add_executable(quilvane-msgbox ${CMAKE_SOURCE_DIR}/app/msgbox/main.cpp)
target_link_libraries(quilvane-msgbox PRIVATE Qt6::Widgets)
if(QV_TSAN)
  target_sources(quilvane-msgbox PRIVATE ${QV_TSAN_SOURCES})
endif()
