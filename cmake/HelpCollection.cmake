# The operator's manual: qhelpgenerator compiles resources/help (pages, the
# help project Quilvane.qhp and the collection project Quilvane.qhcp) into
# Quilvane.qch and Quilvane.qhc beside the program. The pages are compiled
# in a copy under the build tree, so the generator writes nothing into the
# sources; the collection registers the documentation by a path relative to
# itself ("Quilvane.qch"), which stays right when both files move together.
find_package(Qt6 6.4 REQUIRED COMPONENTS Help)
find_program(QV_QHELPGENERATOR qhelpgenerator
             HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS} /usr/lib/qt6/libexec
             REQUIRED)

set(QV_HELP_SOURCE ${CMAKE_SOURCE_DIR}/resources/help)
set(QV_HELP_QCH ${CMAKE_BINARY_DIR}/${QV_INTERNAL_NAME}.qch)
set(QV_HELP_QHC ${CMAKE_BINARY_DIR}/${QV_INTERNAL_NAME}.qhc)
file(GLOB_RECURSE qv_help_inputs CONFIGURE_DEPENDS ${QV_HELP_SOURCE}/*)

if(EXISTS ${QV_HELP_SOURCE}/${QV_INTERNAL_NAME}.qhcp)
  add_custom_command(
    OUTPUT ${QV_HELP_QCH} ${QV_HELP_QHC}
    COMMAND ${CMAKE_COMMAND} -DGENERATOR=${QV_QHELPGENERATOR} -DSOURCE=${QV_HELP_SOURCE}
            -DSTAGE=${CMAKE_BINARY_DIR}/help-stage -DNAME=${QV_INTERNAL_NAME}
            -DDEST=${CMAKE_BINARY_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/BuildHelp.cmake
    DEPENDS ${qv_help_inputs} ${CMAKE_SOURCE_DIR}/cmake/BuildHelp.cmake
    COMMENT "Compiling the help collection"
    VERBATIM)
  add_custom_target(help_collection ALL DEPENDS ${QV_HELP_QCH} ${QV_HELP_QHC})
else()
  message(WARNING "No help collection project in ${QV_HELP_SOURCE}: the help window stays empty")
  add_custom_target(help_collection)
endif()
