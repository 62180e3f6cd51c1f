# Helpers shared by every part of the tree: route executables and test programs.

# Route executables start once per request, so they load as little as possible: unused
# shared libraries are dropped, and libstdc++, libgcc (and libsodium, see quor_sodium) are
# linked in statically. A route
# whose QUOR_STATIC property is set never loads a library at run time and is linked fully
# static, the C library included (as a static PIE): the dynamic loader's work would double
# its start. Sanitizer builds cannot link statically and stay dynamic.
function(quor_route_link_options target)
  target_link_options(${target} PRIVATE -Wl,--as-needed)
  if(QUOR_SANITIZE)
    return()
  endif()
  # Only what the route reaches is linked in: fewer pages to map and relocate at start.
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  get_target_property(static ${target} QUOR_STATIC)
  if(static)
    target_link_options(${target} PRIVATE -static-pie)
  else()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# quor_add_route(KIND api|web ROUTE path/inside/route/dir SOURCE file LIBS libs... [STATIC])
# builds bin/<KIND>/<ROUTE> and installs it under share/dravel-quor/dravel-quor-<KIND>/<ROUTE>.
# STATIC: the route loads no library at run time (see quor_route_link_options).
function(quor_add_route)
  cmake_parse_arguments(R "STATIC" "KIND;ROUTE;SOURCE" "LIBS" ${ARGN})
  string(REGEX REPLACE "[/.]" "_" tname "${R_KIND}_route_${R_ROUTE}")
  get_filename_component(rdir "${R_ROUTE}" DIRECTORY)
  get_filename_component(rname "${R_ROUTE}" NAME)
  add_executable(${tname} ${R_SOURCE})
  target_link_libraries(${tname} PRIVATE ${R_LIBS})
  set_target_properties(${tname} PROPERTIES
    OUTPUT_NAME ${rname}
    RUNTIME_OUTPUT_DIRECTORY ${QUOR_BIN_DIR}/${R_KIND}/${rdir})
  if(NOT QUOR_SANITIZE)
    set_target_properties(${tname} PROPERTIES QUOR_ROUTE ON)
    if(R_STATIC)
      set_target_properties(${tname} PROPERTIES QUOR_STATIC ON)
    endif()
  endif()
  quor_route_link_options(${tname})
  install(TARGETS ${tname} RUNTIME DESTINATION ${QUOR_ROUTES_INSTALL_DIR}/dravel-quor-${R_KIND}/${rdir})
  set_property(GLOBAL APPEND PROPERTY QUOR_${R_KIND}_ROUTES ${tname})
endfunction()

# quor_leak_check_properties(var): test properties that turn the sanitizers' leak check off
# when the directory sets QUOR_TESTS_WITHOUT_LEAK_CHECK (see tests/CMakeLists.txt), else none.
function(quor_leak_check_properties var)
  set(props)
  if(QUOR_TESTS_WITHOUT_LEAK_CHECK)
    set(props ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
  endif()
  set(${var} ${props} PARENT_SCOPE)
endfunction()

# quor_test_compile_options(target [process]): how test code is compiled.
function(quor_test_compile_options target)
  target_compile_definitions(${target} PRIVATE
    QUOR_BIN_DIR="${QUOR_BIN_DIR}"
    QUOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Test code is compiled for a quick build, not a quick run (what it tests keeps the
  # build's own optimisation), and GoogleTest's header is parsed once for every program.
  # Test files keep their own small helpers under the same names, so each is its own unit.
  # (GCC 12 at -O1 warns of bounds and overflows it imagines in std::string's own copies:
  # not ours to mend, and CI treats warnings as errors.)
  target_compile_options(${target} PRIVATE
    "$<$<CONFIG:RelWithDebInfo,Release>:-O1;-Wno-array-bounds;-Wno-stringop-overflow>")
  # Tables of cases name the fields a case sets and leave the rest to their defaults.
  target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
  # Under the sanitizers test code is not optimised at all. Process tests (under tests/) only
  # drive programs, which are built with the checks: their own code is left uninstrumented,
  # which halves its compile time.
  if(QUOR_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
    if(ARGV1 STREQUAL "process" OR CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
      target_compile_options(${target} PRIVATE -fno-sanitize=all)
    endif()
  endif()
endfunction()

# quor_test_header_holder(unit|process): the one target whose parsed GoogleTest header every
# test program of that kind reuses; parsing it once per program cost more than compiling
# most test files.
function(quor_test_header_holder kind)
  if(TARGET quor_test_header_${kind})
    return()
  endif()
  add_library(quor_test_header_${kind} STATIC ${CMAKE_SOURCE_DIR}/cmake/test_header.cc)
  target_link_libraries(quor_test_header_${kind} PRIVATE GTest::gtest GTest::gmock)
  quor_test_compile_options(quor_test_header_${kind} ${kind})
  target_precompile_headers(quor_test_header_${kind} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  set_target_properties(quor_test_header_${kind} PROPERTIES UNITY_BUILD OFF)
endfunction()

# quor_add_tests(NAME name SOURCES files... LIBS libs... [PROPERTIES name value ...]): one
# GoogleTest program whose cases run as separate CTest tests (120 s each unless PROPERTIES
# says otherwise). Tests find the built programs through QUOR_BIN_DIR.
function(quor_add_tests)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT QUOR_TESTS)
    return()
  endif()
  if(NOT T_SOURCES)
    message(FATAL_ERROR "quor_add_tests(${T_NAME}): no sources")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  quor_test_compile_options(${T_NAME})
  # Process tests (under tests/) build their own code without the sanitizers (see below), so
  # they share a different parsed header from the unit tests.
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
    set(kind process)
  else()
    set(kind unit)
  endif()
  quor_test_header_holder(${kind})
  target_precompile_headers(${T_NAME} REUSE_FROM quor_test_header_${kind})
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD OFF)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  quor_leak_check_properties(leak)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120 ${leak} ${T_PROPERTIES})
endfunction()

# quor_layer_check(lib more...): links a program from every object of `lib` (and of the
# libraries named after it) and only what they link, so a dependency on a layer above
# fails the build instead of resolving through a route's full link line.
function(quor_layer_check lib)
  set(whole)
  foreach(l ${lib} ${ARGN})
    list(APPEND whole "$<TARGET_FILE:${l}>")
  endforeach()
  add_executable(${lib}_layer_check ${CMAKE_SOURCE_DIR}/cmake/layer_check.cc)
  target_link_libraries(${lib}_layer_check PRIVATE -Wl,--whole-archive ${whole} -Wl,--no-whole-archive ${lib} ${ARGN})
  set_target_properties(${lib}_layer_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer_check)
endfunction()
