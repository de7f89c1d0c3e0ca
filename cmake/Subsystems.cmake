# The subsystem folders in dependency order: a library may link only the ones
# listed before it. A folder joins the build once it has a CMakeLists.txt.
set(QV_SUBSYSTEMS
    platform chess app game gui shell board render3d anim3d mentor database lessons drills
    reference tournaments minigames lan service net online launcher corvid program)

macro(qv_add_present_subdirectories)
  foreach(sub IN LISTS QV_SUBSYSTEMS)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endmacro()

# qv_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; each test case becomes its own CTest test.
function(qv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QV_GAMES_DIR="${QV_GAMES_DIR}"
                                             QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             QV_PROGRAM_DIR="${QV_PROGRAM_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
