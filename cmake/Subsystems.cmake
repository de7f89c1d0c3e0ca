# The subsystem folders in dependency order: a library may link only the ones
# listed before it. A folder joins the build once it has a CMakeLists.txt.
set(QV_SUBSYSTEMS
    platform chess app game gui shell board render3d anim3d mentor database lessons drills
    reference tournaments minigames lan service net online competition community launcher corvid qvservice program)

macro(qv_add_present_subdirectories)
  foreach(sub IN LISTS QV_SUBSYSTEMS)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endmacro()

# qv_add_test(<name> SOURCES <files...> LIBS <targets...> [SHARDS <n>] [ALONE <filters...>]
#             [SERIAL <filters...>] [NO_UNITY])
# One GoogleTest program. Its sources compile in batches of eight, each batch
# one translation unit (CMake's unity build): the headers they share are read
# once a batch. So helpers in a test file's anonymous namespace must not share
# a name with another file's of the same program (put a shared one in a header
# of the folder). NO_UNITY compiles each source alone. ctest runs it as a few processes, not one per test:
# starting an instrumented program costs more than most tests. SHARDS splits it
# into n processes by GoogleTest's sharding (every n-th test), for the programs
# whose tests run long; each ALONE filter (a GoogleTest pattern) runs in a
# process of its own, for tests that need a process nothing else touched; each
# SERIAL filter too, with no other test running beside it (ctest's RUN_SERIAL),
# for a peer program that loses its input on a fully loaded machine.
# A failing test is named in the output (--output-on-failure); run one alone
# with tests/<name> --gtest_filter=Suite.Test. Each process leaves its
# GoogleTest report in Testing/results/, where scripts/build-cost finds the
# slowest tests.
function(qv_add_test name)
  cmake_parse_arguments(T "NO_UNITY" "SHARDS" "SOURCES;LIBS;ALONE;SERIAL" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(QV_UNITY_TESTS AND NOT T_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QV_GAMES_DIR="${QV_GAMES_DIR}"
                                             QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             QV_PROGRAM_DIR="${QV_PROGRAM_DIR}")
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  set(results ${CMAKE_BINARY_DIR}/Testing/results)
  set(cost 0)
  if(T_SHARDS GREATER 1)
    set(cost 100)  # the long programs start first
  endif()

  # A process of its own for each ALONE and each SERIAL filter.
  set(excluded "")
  foreach(kind alone serial)
    string(TOUPPER ${kind} list)
    set(index 0)
    foreach(filter IN LISTS T_${list})
      math(EXPR index "${index} + 1")
      set(test ${name}.${kind}${index})
      add_test(NAME ${test} COMMAND ${name} --gtest_filter=${filter}
                                            --gtest_output=xml:${results}/${test}.xml)
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" COST ${cost})
      if(kind STREQUAL "serial")
        set_tests_properties(${test} PROPERTIES RUN_SERIAL ON)
      endif()
      list(APPEND excluded ${filter})
    endforeach()
  endforeach()
  set(filter "*")
  if(excluded)
    list(JOIN excluded ":" joined)
    set(filter "-${joined}")
  endif()

  math(EXPR last "${T_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    set(environment "QT_QPA_PLATFORM=offscreen")
    if(T_SHARDS GREATER 1)
      math(EXPR number "${shard} + 1")
      set(test ${name}.${number}of${T_SHARDS})
      list(APPEND environment "GTEST_TOTAL_SHARDS=${T_SHARDS}" "GTEST_SHARD_INDEX=${shard}")
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_filter=${filter}
                                          --gtest_output=xml:${results}/${test}.xml)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}" COST ${cost})
  endforeach()
endfunction()
