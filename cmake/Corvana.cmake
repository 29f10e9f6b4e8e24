# Helpers shared by every folder of the build.

# Warnings and sanitizers for our own code only. Warnings stop the build only where asked for
# (our own development, test, benchmark and fuzz scripts); a user's or packager's build, or one with
# a newer compiler, never fails on a warning.
set(CORVANA_WARNINGS -Wall -Wextra)
if(CORVANA_WERROR)
  list(APPEND CORVANA_WARNINGS -Werror)
endif()
if(CORVANA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# What LD_PRELOAD holds to run a program on the emulated UVC camera of the tests
# (tests/support/fakeuvc): the library, after the sanitizer runtime in a sanitizer build.
set(CORVANA_FAKE_UVC_LIBRARY "${CMAKE_BINARY_DIR}/tests/support/libcorvana-fake-uvc.so")
set(CORVANA_FAKE_UVC_PRELOAD "${CORVANA_FAKE_UVC_LIBRARY}")
if(CORVANA_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE asanRuntime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(CORVANA_FAKE_UVC_PRELOAD "${asanRuntime}:${CORVANA_FAKE_UVC_LIBRARY}")
endif()

# Adds every direct subfolder of each given folder that has a CMakeLists.txt.
function(corvana_add_folders)
  foreach(parent ${ARGN})
    file(GLOB children LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/${parent}/*")
    list(SORT children)
    foreach(child ${children})
      if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
        add_subdirectory("${child}")
      endif()
    endforeach()
  endforeach()
endfunction()

# corvana_library(name SOURCES ... [LIBS ...] [QT])
# A static library of our own code; its folder's parent is on the include path, so headers are
# included as "platform/Clock.h", "ov263d/Ov263D.h" and so on.
function(corvana_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${CORVANA_WARNINGS})
  get_filename_component(parent "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  target_include_directories(${name} PUBLIC "${parent}")
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# corvana_program(name SOURCES ... [LIBS ...] [OUTPUT_NAME n])
# An executable placed in the program folder.
function(corvana_program name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${CORVANA_WARNINGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CORVANA_PANEL_DIR}" AUTOMOC ON)
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}")
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# corvana_test(name SOURCES ... [LIBS ...] [DEPENDS target...] [ENVIRONMENT VAR=value...])
# A GoogleTest executable registered with CTest, linked with the test support (tests/support).
# Tests run with the offscreen Qt platform, the built-in devices, and know the build's program
# folder and the source's test data folder; ENVIRONMENT adds to (or overrides) that environment.
function(corvana_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;DEPENDS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${CORVANA_WARNINGS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} corvana_test_support GTest::gtest GTest::gmock
                                        GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    CORVANA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    CORVANA_PANEL_DIR="${CORVANA_PANEL_DIR}"
    CORVANA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;CORVANA_DEVICES=builtin;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  foreach(entry ${ARG_ENVIRONMENT})
    string(REGEX REPLACE "=.*" "" variable "${entry}")
    list(FILTER env EXCLUDE REGEX "^${variable}=")
    list(APPEND env "${entry}")
  endforeach()
  # Parameterised cases keep the names their suites give them (tests/support/TestName.h) rather
  # than a printout of the parameter.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  # Discovered tests get their environment from a script that CTest reads after the discovery
  # script (a list value cannot pass through gtest_discover_tests' PROPERTIES).
  set(envScript "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${envScript}"
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${env}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${envScript}")
endfunction()

# corvana_panel_sources(file...)
# Adds a folder's own part of the panel TSKYVANE (its Panel*.cpp files and the state it owns) to
# the panel library, which src/app defines first.
function(corvana_panel_sources)
  list(TRANSFORM ARGN PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  target_sources(corvana_panel PRIVATE ${ARGN})
endfunction()

# corvana_benchmark(name SOURCES ... [LIBS ...] [DEPENDS target...])
# A benchmark executable placed in the build's bench folder. It knows the build folder and the
# program folder, to find the programs it measures against.
function(corvana_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${CORVANA_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    CORVANA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    CORVANA_PANEL_DIR="${CORVANA_PANEL_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
endfunction()

# corvana_fuzz_target(name SOURCES ... [LIBS ...])
# A libFuzzer executable placed in the build's fuzz folder. The fuzz build compiles everything
# with -fsanitize=fuzzer-no-link,address,undefined (see fuzz/common.sh); only the fuzz targets
# link the fuzzer's main.
function(corvana_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${CORVANA_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
