# Helpers that let each folder declare its library in one line.  Sources are
# globbed (with CONFIGURE_DEPENDS), so adding a file needs no CMake edit.

set(VELLUMET_WARNINGS -Wall -Wextra)

# vellumet_library(<target> [UI] [DEPS targets...])
# Builds every .cpp in the calling folder (not below) into a static library.
# UI libraries may link Qt; engine libraries may not.
function(vellumet_library target)
  cmake_parse_arguments(ARG "UI" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_compile_options(${target} PRIVATE ${VELLUMET_WARNINGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(ARG_UI)
      target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
  else()
    # Nothing written yet: an interface target keeps the link graph whole.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    if(ARG_UI)
      target_link_libraries(${target} INTERFACE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
    endif()
  endif()
endfunction()

# vellumet_test(<name> DIR <folder> [UI] DEPS targets...)
# One GoogleTest program per test folder, from every .cpp in it and below it.
function(vellumet_test name)
  cmake_parse_arguments(ARG "UI" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${VELLUMET_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VELLUMET_TEST_FILES="${PROJECT_SOURCE_DIR}/tests/files")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  if(ARG_UI)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    set(env "QT_QPA_PLATFORM=offscreen")
  else()
    set(env "")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
