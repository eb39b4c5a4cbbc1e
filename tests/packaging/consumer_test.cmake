# Configures, builds and runs the consumer project against henflow, in a scratch folder.
#   -DMODE=package       install the built henflow (BUILD_DIR) into a fresh prefix first
#   -DMODE=subdirectory  take henflow from SOURCE_DIR through add_subdirectory
# Also given: GENERATOR, CXX_COMPILER, CXX_FLAGS, LINKER_FLAGS, WORK_DIR.
cmake_minimum_required(VERSION 3.20)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

set(work ${WORK_DIR}/${MODE})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
set(common -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    "-DCMAKE_SHARED_LINKER_FLAGS=${LINKER_FLAGS}")

if(MODE STREQUAL "package")
    run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work}/prefix)
    foreach(file lib/cmake/henflow/henflowConfig.cmake lib/cmake/henflow/henflowConfigVersion.cmake
                 include/henflow/henflow.h)
        if(NOT EXISTS ${work}/prefix/${file})
            message(FATAL_ERROR "the install lacks ${file}")
        endif()
    endforeach()
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/packaging/consumer -B ${work}/build ${common}
        -DHENFLOW_CONSUME=package -DCMAKE_PREFIX_PATH=${work}/prefix)
else()
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/packaging/consumer -B ${work}/build ${common}
        -DHENFLOW_CONSUME=subdirectory -DHENFLOW_SOURCE_DIR=${SOURCE_DIR})
endif()
run(${CMAKE_COMMAND} --build ${work}/build)
run(${work}/build/consumer)
if(NOT last_output MATCHES "consumer: ok")
    message(FATAL_ERROR "the consumer ran but said: ${last_output}")
endif()
message(STATUS "${MODE}: ${last_output}")
