# Warnings in our own code (errors with TARNWICK_WERROR); third-party
# headers come in as SYSTEM.
function(tarnwick_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic
    -Wno-missing-field-initializers)
  if(TARNWICK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 reports -Wmaybe-uninitialized falsely when std::variant values
  # are moved in sanitizer builds and at -O3, and at -O3 -Wrestrict for
  # `"text" + std::string` inside libstdc++ (GCC bug 105329); both warnings
  # stay on elsewhere.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    if(TARNWICK_SANITIZE)
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE "$<$<CONFIG:Release>:-Wno-maybe-uninitialized;-Wno-restrict>")
    endif()
  endif()
endfunction()

# A test executable of GoogleTest cases, each case registered with CTest.
function(tarnwick_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  tarnwick_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tarnwick_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# Every sub-folder of `dir` holding .cpp files becomes the test program
# <prefix>_<folder>_tests. Tests find their data folder and the source tree
# through TARNWICK_TEST_DATA and TARNWICK_SOURCE_DIR.
function(tarnwick_test_folders prefix dir lib)
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  foreach(child ${children})
    if(NOT IS_DIRECTORY ${child})
      continue()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${child}/*.cpp)
    if(NOT sources)
      continue()
    endif()
    get_filename_component(folder ${child} NAME)
    set(name ${prefix}_${folder}_tests)
    tarnwick_test(${name} SOURCES ${sources} LIBS ${lib})
    target_compile_definitions(${name} PRIVATE
      TARNWICK_TEST_DATA="${child}/data"
      TARNWICK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      TARNWICK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()
