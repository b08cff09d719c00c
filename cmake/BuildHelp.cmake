# cmake -P: compiles the help collection (see cmake/HelpCollection.cmake).
# GENERATOR qhelpgenerator, SOURCE the pages' folder, STAGE a scratch copy,
# NAME the file names' stem, DEST the folder that receives NAME.qch/.qhc.
file(REMOVE_RECURSE ${STAGE})
file(COPY ${SOURCE}/ DESTINATION ${STAGE})
# Outputs of an earlier run in the sources would be taken for inputs.
file(REMOVE ${STAGE}/${NAME}.qch ${STAGE}/${NAME}.qhc)
execute_process(COMMAND ${GENERATOR} ${STAGE}/${NAME}.qhcp -o ${STAGE}/${NAME}.qhc
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT EXISTS ${STAGE}/${NAME}.qch OR NOT EXISTS ${STAGE}/${NAME}.qhc)
  message(FATAL_ERROR "qhelpgenerator failed (${result}); the collection project must "
                      "generate ${NAME}.qch beside itself:\n${out}")
endif()
file(COPY_FILE ${STAGE}/${NAME}.qch ${DEST}/${NAME}.qch)
file(COPY_FILE ${STAGE}/${NAME}.qhc ${DEST}/${NAME}.qhc)
