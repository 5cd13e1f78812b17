# velostrum_library(NAME <target> DIR <folder> [DEPS <targets...>] [RECURSE])
# Builds one library from every .cpp in a folder; a folder without sources yet
# becomes an interface library so dependents can link it all the same.
function(velostrum_library)
  cmake_parse_arguments(VL "RECURSE" "NAME;DIR" "DEPS;EXCLUDE" ${ARGN})
  if(VL_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${VL_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${VL_DIR}/*.cpp)
  endif()
  foreach(pattern IN LISTS VL_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(${VL_NAME} STATIC ${sources})
    target_include_directories(${VL_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${VL_NAME} PUBLIC ${VL_DEPS})
  else()
    add_library(${VL_NAME} INTERFACE)
    target_include_directories(${VL_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${VL_NAME} INTERFACE ${VL_DEPS})
  endif()
endfunction()

# velostrum_test(NAME <test exe> DIR <folder> DEPS <targets...>)
# One GoogleTest program per source folder; every test case is its own CTest test.
function(velostrum_test)
  cmake_parse_arguments(VL "" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${VL_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${VL_NAME} ${sources})
  target_link_libraries(${VL_NAME} PRIVATE ${VL_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${VL_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${VL_NAME} PRIVATE
    VELOSTRUM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELOSTRUM_BINARY_DIR="${PROJECT_BINARY_DIR}"
    VELOSTRUM_VERSION="${PROJECT_VERSION}")
  gtest_discover_tests(${VL_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()
