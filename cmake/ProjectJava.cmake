# The JDK: jni.h for the plug-ins, javac for the host stand-in classes and their JNI headers,
# and the JVM test runner.
find_package(Java 11 COMPONENTS Development Runtime REQUIRED)

# The JDK's home is the folder above the real javac; FindJNI and the Windows builds both need it.
get_filename_component(_project_javac "${Java_JAVAC_EXECUTABLE}" REALPATH)
get_filename_component(PROJECT_JDK_HOME "${_project_javac}" DIRECTORY)
get_filename_component(PROJECT_JDK_HOME "${PROJECT_JDK_HOME}" DIRECTORY)

if(CMAKE_CROSSCOMPILING)
  # The JDK here has no Windows jni_md.h: platform/jni_win supplies ours beside the JDK's jni.h.
  set(PROJECT_JNI_INCLUDE_DIRS ${PROJECT_JDK_HOME}/include ${CMAKE_SOURCE_DIR}/platform/jni_win)
else()
  set(JAVA_HOME "${PROJECT_JDK_HOME}")
  find_package(JNI REQUIRED)
  set(PROJECT_JNI_INCLUDE_DIRS ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
endif()

add_library(project_jni INTERFACE)
target_include_directories(project_jni SYSTEM INTERFACE ${PROJECT_JNI_INCLUDE_DIRS})

# Host stand-in classes: compiled once; javac -h writes one JNI header per class with natives.
set(PROJECT_HOST_DIR ${CMAKE_SOURCE_DIR}/tests/host)
set(PROJECT_HOST_CLASSES ${CMAKE_BINARY_DIR}/java/host/classes)
set(PROJECT_HOST_HEADERS ${CMAKE_BINARY_DIR}/java/host/jni)
file(GLOB_RECURSE PROJECT_HOST_SOURCES CONFIGURE_DEPENDS ${PROJECT_HOST_DIR}/*.java)
set(_project_host_stamp ${CMAKE_BINARY_DIR}/java/host/classes.stamp)
if(NOT PROJECT_HOST_SOURCES)
  # No host class yet: nothing to compile, and no headers to generate.
  set(PROJECT_HOST_SOURCES ${CMAKE_SOURCE_DIR}/cmake/EmptyHost.java)
endif()
add_custom_command(
  OUTPUT ${_project_host_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_HOST_CLASSES} ${PROJECT_HOST_HEADERS}
  COMMAND ${Java_JAVAC_EXECUTABLE} -Xlint:all -Werror -d ${PROJECT_HOST_CLASSES}
          -h ${PROJECT_HOST_HEADERS} ${PROJECT_HOST_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E touch ${_project_host_stamp}
  DEPENDS ${PROJECT_HOST_SOURCES}
  COMMENT "Compiling the host stand-in classes and generating their JNI headers"
  VERBATIM)
add_custom_target(host_classes DEPENDS ${_project_host_stamp})

add_library(host_jni_headers INTERFACE)
target_include_directories(host_jni_headers INTERFACE ${PROJECT_HOST_HEADERS})
add_dependencies(host_jni_headers host_classes)

find_file(PROJECT_JNA_JAR jna.jar PATHS /usr/share/java NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

# project_add_jvm_test(NAME <name> MAIN <class> SOURCES <java files...>
#                      [LIBS <targets...>] [JNA] [NO_XCHECK] [ARGS <args...>])
# Compiles the test's Java sources against the host classes and runs MAIN in a real JVM, with
# -Xcheck:jni unless NO_XCHECK (JNA itself trips -Xcheck:jni). The runner fails the test on any
# JNI warning line, since -Xcheck:jni keeps exit code 0.
function(project_add_jvm_test)
  cmake_parse_arguments(T "JNA;NO_XCHECK" "NAME;MAIN" "SOURCES;LIBS;ARGS" ${ARGN})
  if(NOT PROJECT_JVM_TESTS OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(out ${CMAKE_BINARY_DIR}/java/tests/${T_NAME})
  set(cp ${PROJECT_HOST_CLASSES})
  if(T_JNA)
    if(NOT PROJECT_JNA_JAR)
      message(FATAL_ERROR "${T_NAME} needs JNA: install libjna-java")
    endif()
    set(cp "${cp}:${PROJECT_JNA_JAR}")
  endif()
  set(srcs)
  foreach(s ${T_SOURCES})
    get_filename_component(abs ${s} ABSOLUTE)
    list(APPEND srcs ${abs})
  endforeach()
  add_custom_command(
    OUTPUT ${out}.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}
    COMMAND ${Java_JAVAC_EXECUTABLE} -Xlint:all -Werror -cp ${cp} -d ${out} ${srcs}
    COMMAND ${CMAKE_COMMAND} -E touch ${out}.stamp
    DEPENDS ${srcs} host_classes ${CMAKE_BINARY_DIR}/java/host/classes.stamp
    COMMENT "Compiling JVM test ${T_NAME}"
    VERBATIM)
  add_custom_target(jvm_${T_NAME} ALL DEPENDS ${out}.stamp)
  if(T_LIBS)
    add_dependencies(jvm_${T_NAME} ${T_LIBS})
  endif()
  set(xcheck -Xcheck:jni)
  if(T_NO_XCHECK)
    set(xcheck "")
  endif()
  add_test(NAME jvm.${T_NAME}
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/run_jvm_test.sh ${Java_JAVA_EXECUTABLE}
                   ${CMAKE_BINARY_DIR}/bin "${cp}:${out}" ${T_MAIN} "${xcheck}" ${T_ARGS})
  set_tests_properties(jvm.${T_NAME} PROPERTIES TIMEOUT 300 LABELS jvm)
endfunction()
