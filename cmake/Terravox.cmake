# Helpers that declare the project's targets the same way everywhere.

# Warnings as errors on our own code (the fuzz build, made with another
# compiler, reports them without stopping).
option(TV_WERROR "Treat warnings as errors" ON)
function(tv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnull-dereference -Wimplicit-fallthrough
    -Wpedantic $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wduplicated-cond $<$<COMPILE_LANGUAGE:CXX>:-Wuseless-cast>)
    # GCC 12 at -O3 takes std::string's own copies (assigning or prepending
    # a literal) for overlapping ones; only that release and that level.
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-restrict>)
    endif()
  endif()
  if(TV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt.
# Target references resolve at generate time, so the order does not matter.
function(tv_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# tv_host_package(Name SOURCES ... [LINKS ...])
# A host package: a shared library, so its globals exist once per process.
# Headers are included as "Name/Header.h" from host-api/.
function(tv_host_package name)
  cmake_parse_arguments(P "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} SHARED ${P_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/host-api)
  target_link_libraries(${name} PUBLIC ${P_LINKS} PRIVATE ${P_PRIVATE_LINKS})
  tv_warnings(${name})
endfunction()

# tv_test(Name SOURCES ... LINKS ... [DATA_DIR dir])
# One GoogleTest program, registered with CTest.  TV_TEST_DATA points at the
# fixture folder and TV_PLUGIN_DIR at the built plug-in modules.
function(tv_test name)
  if(NOT TV_BUILD_TESTS OR TV_FUZZ_ONLY)
    return()
  endif()
  cmake_parse_arguments(T "" "DATA_DIR" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # tv_test_main fails a test on any message box the test did not answer.
  target_link_libraries(${name} PRIVATE ${T_LINKS} GTest::gtest GTest::gmock tv_test_main)
  if(NOT T_DATA_DIR)
    set(T_DATA_DIR ${CMAKE_CURRENT_SOURCE_DIR}/data)
  endif()
  target_compile_definitions(${name} PRIVATE
    TV_TEST_DATA="${T_DATA_DIR}" TV_PLUGIN_DIR="${TV_PLUGIN_DIR}")
  tv_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TV_PLUGIN_DIR=${TV_PLUGIN_DIR}")
endfunction()

# tv_plugin(Name CORE_SOURCES ... ENTRY_SOURCES ... [LINKS ...] [TEXTS dir] [IMAGES dir] [TESTS ...])
# TEXTS holds the text tables, IMAGES the picture strips and glyphs (*.png),
# both embedded in the module. The tests find their fixtures in tests/data
# through TV_TEST_DATA.
# Name_core: the plug-in's own code as a static, position-independent library.
# Name: the module the host loads ("Name.so"), adding the entry points; only
# the entry points are exported.
function(tv_plugin name)
  cmake_parse_arguments(P "" "TEXTS;IMAGES" "CORE_SOURCES;ENTRY_SOURCES;LINKS;TESTS;TEST_LINKS" ${ARGN})
  set(core ${name}_core)
  if(P_CORE_SOURCES)
    add_library(${core} STATIC ${P_CORE_SOURCES})
  else()
    add_library(${core} INTERFACE)
  endif()
  if(P_CORE_SOURCES)
    set_target_properties(${core} PROPERTIES
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${core} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${core} PUBLIC ${P_LINKS})
    tv_warnings(${core})
    if(P_TEXTS OR P_IMAGES)
      tv_embed_texts(${core} "${P_TEXTS}" ${P_IMAGES})
    endif()
  else()
    target_include_directories(${core} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${core} INTERFACE ${P_LINKS})
  endif()

  # A plug-in whose entry points are not written yet builds its core alone.
  if(P_ENTRY_SOURCES)
    add_library(${name} MODULE ${P_ENTRY_SOURCES})
    set_target_properties(${name} PROPERTIES
      PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${TV_PLUGIN_DIR}
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    # Whole: units that register themselves at start-up are referenced by no one.
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${core}>")
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
    tv_warnings(${name})
  endif()

  if(P_TESTS)
    if(P_CORE_SOURCES)
      set(test_core "$<LINK_LIBRARY:WHOLE_ARCHIVE,${core}>")
    else()
      set(test_core ${core})
    endif()
    tv_test(${name}_tests SOURCES ${P_TESTS} LINKS ${test_core} ${P_TEST_LINKS} terravox_testing
      DATA_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
    if(TARGET ${name}_tests AND TARGET ${name})
      add_dependencies(${name}_tests ${name})
    endif()
  endif()
endfunction()

# tv_embed_texts(target dir [images]): every ResourceStrings_*.txt in dir,
# and every *.png in images, is compiled into the target as a data resource
# of its module, named by its file name without extension.
function(tv_embed_texts target dir)
  set(tables)
  if(dir)
    file(GLOB tables CONFIGURE_DEPENDS ${dir}/ResourceStrings_*.txt)
  endif()
  if(ARGC GREATER 2)
    file(GLOB images CONFIGURE_DEPENDS ${ARGV2}/*.png)
    list(APPEND tables ${images})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_texts.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DTABLES=${tables}"
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedTexts.cmake
    VERBATIM
    DEPENDS ${tables} ${PROJECT_SOURCE_DIR}/cmake/EmbedTexts.cmake
    COMMENT "Embedding the resources of ${target}")
  target_sources(${target} PRIVATE ${out})
endfunction()

# tv_fuzz(Name SOURCES ... LINKS ... [INCLUDES ...]): a libFuzzer target
# fuzz_<Name>, built when TV_BUILD_FUZZ is on and the compiler is clang.  Its
# seed corpus is fuzz/<Name>/corpus/.
function(tv_fuzz name)
  if(NOT TV_BUILD_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LINKS;INCLUDES" ${ARGN})
  add_executable(fuzz_${name} ${F_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${F_LINKS})
  target_include_directories(fuzz_${name} PRIVATE ${F_INCLUDES})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  tv_warnings(fuzz_${name})
  if(NOT TARGET fuzz_all)
    add_custom_target(fuzz_all)
  endif()
  add_dependencies(fuzz_all fuzz_${name})
endfunction()

# tv_bench(Name SOURCES ... LINKS ...): a Google Benchmark program bench_<Name>
# (bin/bench_<Name>); not part of the test run.
function(tv_bench name)
  if(NOT TV_BUILD_BENCH OR TV_FUZZ_ONLY)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(bench_${name} ${B_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${B_LINKS} benchmark::benchmark_main)
  tv_warnings(bench_${name})
endfunction()

# tv_uses_asio(target), after its warnings are set: standalone asio. Its scheduler, once inlined at -O2,
# trips GCC 12's null-dereference analysis on a pointer it has just checked.
function(tv_uses_asio target)
  target_compile_definitions(${target} PUBLIC ASIO_STANDALONE ASIO_NO_DEPRECATED)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-null-dereference)
  endif()
endfunction()
