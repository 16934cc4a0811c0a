# Helpers shared by every folder: warnings, module libraries and test executables.

function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Woverloaded-virtual)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                                               QT_NO_KEYWORDS)
endfunction()

# velmora_module(NAME <name> DEPS <targets...>): a static library of every source under the
# calling folder (sub-folders included), so a new file needs no edit here.
function(velmora_module)
  cmake_parse_arguments(M "" "NAME" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(velmora_${M_NAME} STATIC ${sources})
  target_include_directories(velmora_${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(velmora_${M_NAME} PUBLIC ${M_DEPS})
  velmora_warnings(velmora_${M_NAME})
endfunction()

# velmora_tests(DEPS <targets...> [WEBENGINE <tst_...>] [ROOT <tst_...>]): one QtTest
# executable per tst_*.cpp of the calling folder, each a CTest test on the offscreen platform
# with the support library of fakes. Tests named after WEBENGINE run the real Qt WebEngine
# (label "webengine"); those after ROOT need root for namespaces or raw sockets and skip
# without it (label "root"): `ctest -L webengine`, `ctest -LE root`.
function(velmora_tests)
  cmake_parse_arguments(T "" "" "DEPS;LABELS;WEBENGINE;ROOT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${folder}")
  foreach(test ${tests})
    get_filename_component(base ${test} NAME_WE)
    set(target ${prefix}_${base})
    add_executable(${target} ${test})
    target_link_libraries(${target} PRIVATE velmora_test_support ${T_DEPS} Qt6::Test)
    velmora_warnings(${target})
    add_test(NAME ${prefix}/${base} COMMAND ${target})
    set(labels ${T_LABELS})
    if(base IN_LIST T_WEBENGINE)
      list(APPEND labels webengine)
    endif()
    if(base IN_LIST T_ROOT)
      list(APPEND labels root)
    endif()
    set(environment QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
                    VELMORA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data ${VELMORA_TEST_ENVIRONMENT})
    set_tests_properties(${prefix}/${base} PROPERTIES ENVIRONMENT "${environment}"
      TIMEOUT 300 LABELS "${labels}")
  endforeach()
endfunction()

# Adds every sub-folder of the calling folder that has a CMakeLists.txt.
macro(velmora_test_folders)
  file(GLOB folders LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(folder ${folders})
    if(IS_DIRECTORY ${folder} AND EXISTS ${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()
endmacro()
