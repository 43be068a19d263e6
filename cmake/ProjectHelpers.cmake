# Helper functions shared by every folder: tests, export-table checks, fuzz targets.

if(CMAKE_CROSSCOMPILING AND WIN32)
  # Cross-built test programs run under wine, in a prefix of this build tree.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/wine_run.sh)
endif()

# project_add_gtest(NAME <name> SOURCES <files...> [LIBS <targets...>])
# One GoogleTest program, registered with ctest (under wine in a Windows build).
function(project_add_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT PROJECT_UNIT_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE project_gtest_main ${T_LIBS})
  add_test(NAME cpp.${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  set_tests_properties(cpp.${T_NAME} PROPERTIES TIMEOUT 600 LABELS cpp)
endfunction()

# project_exports(TARGET <library> LIST <file> [IMPORTS <dll names...>])
# The library exports exactly the names in LIST (one per line, # comments allowed): on Linux a
# version script hides everything else; everywhere a ctest compares the built export table with
# the list. A Windows DLL may import only system DLLs and the DLLs named in IMPORTS.
function(project_exports)
  cmake_parse_arguments(E "" "TARGET;LIST" "IMPORTS" ${ARGN})
  get_filename_component(list_file ${E_LIST} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines)
  set(names)
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line AND NOT line MATCHES "^#")
      list(APPEND names ${line})
    endif()
  endforeach()
  if(NOT WIN32)
    list(JOIN names ";\n    " body)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${E_TARGET}.version)
    file(WRITE ${script} "{\n  global:\n    ${body};\n  local: *;\n};\n")
    target_link_options(${E_TARGET} PRIVATE -Wl,--version-script=${script})
    set_property(TARGET ${E_TARGET} APPEND PROPERTY LINK_DEPENDS ${script})
    set(tool nm)
  else()
    set(tool ${CMAKE_OBJDUMP})
  endif()
  add_test(NAME exports.${E_TARGET}
           COMMAND ${CMAKE_COMMAND} -DTOOL=${tool} -DWINDOWS=${WIN32}
                   -DLIBRARY=$<TARGET_FILE:${E_TARGET}> -DLIST=${list_file}
                   "-DIMPORTS=${E_IMPORTS}" -P ${CMAKE_SOURCE_DIR}/cmake/check_exports.cmake)
  set_tests_properties(exports.${E_TARGET} PROPERTIES LABELS exports)
endfunction()

# project_add_fuzzer(NAME <name> SOURCES <files...> [LIBS <targets...>] [SECONDS <n>])
# A libFuzzer target (clang, with ASan and UBSan from the fuzz preset), run for a bounded time.
function(project_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT PROJECT_FUZZERS)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 60)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME fuzz.${F_NAME}
           COMMAND ${F_NAME} -max_total_time=${F_SECONDS} -timeout=20 -rss_limit_mb=4096
                   -print_final_stats=1 ${corpus})
  math(EXPR limit "${F_SECONDS} * 3 + 120")
  set_tests_properties(fuzz.${F_NAME} PROPERTIES TIMEOUT ${limit} LABELS fuzz)
endfunction()
