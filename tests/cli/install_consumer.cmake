# Installs the built project into a scratch prefix, then configures, builds
# and runs a small consumer against the installed package.
# Then does the same with the embedding example (examples/embed), which
# plans through segra::Solve where the consumer drives TSegra.
# Arguments: BUILD_DIR, SOURCE_DIR (the consumer), EMBED_DIR (the example), WORK_DIR.
file(REMOVE_RECURSE ${WORK_DIR})
foreach(step
    "${CMAKE_COMMAND};--install;${BUILD_DIR};--prefix;${WORK_DIR}/prefix"
    "${CMAKE_COMMAND};-S;${SOURCE_DIR};-B;${WORK_DIR}/build;-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix;-DCMAKE_BUILD_TYPE=Release"
    "${CMAKE_COMMAND};--build;${WORK_DIR}/build"
    "${WORK_DIR}/build/consumer"
    "${CMAKE_COMMAND};-S;${EMBED_DIR};-B;${WORK_DIR}/embed;-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix;-DCMAKE_BUILD_TYPE=Release"
    "${CMAKE_COMMAND};--build;${WORK_DIR}/embed"
    "${WORK_DIR}/embed/embed")
  execute_process(COMMAND ${step} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "${step} failed:\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
  # Only the public headers are installed: none of the engine's inner parts,
  # nor the run's working state with the plan record and generator it holds.
  file(GLOB_RECURSE inner RELATIVE ${WORK_DIR}/prefix/include/segra
    ${WORK_DIR}/prefix/include/segra/strategies/*.h ${WORK_DIR}/prefix/include/segra/singlebar/*.h
    ${WORK_DIR}/prefix/include/segra/lp/*.h ${WORK_DIR}/prefix/include/segra/improve/*.h)
  foreach(own run_state.h solution.h random.h)
    if(EXISTS ${WORK_DIR}/prefix/include/segra/${own})
      list(APPEND inner ${own})
    endif()
  endforeach()
  if(inner)
    message(FATAL_ERROR "inner headers installed: ${inner}")
  endif()
endforeach()
