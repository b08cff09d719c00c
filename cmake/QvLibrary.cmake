# qv_library(NAME): one static library from every source of the calling
# folder (new files are picked up at the next build). Libraries register
# themselves in QV_LIBRARIES, which qv_all links as one rescanned group
# because the folders refer to each other.
function(qv_library name)
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${ARGN})
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$" OR s MATCHES "\\.qrc$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Svg Qt6::DBus
                        Qt6::Network PkgConfig::GST)
  set_property(GLOBAL APPEND PROPERTY QV_LIBRARIES ${name})
endfunction()
