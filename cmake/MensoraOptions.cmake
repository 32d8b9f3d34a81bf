# One interface target carries the compile settings of every target of the project.
add_library(mensora_options INTERFACE)
target_compile_features(mensora_options INTERFACE cxx_std_20)
target_compile_options(mensora_options INTERFACE -Wall -Wextra -Wnon-virtual-dtor)
target_compile_definitions(mensora_options INTERFACE
  _GLIBCXX_ASSERTIONS
  QT_NO_CONTEXTLESS_CONNECT
  QT_DISABLE_DEPRECATED_UP_TO=0x060000
  MENSORA_VERSION="${PROJECT_VERSION}")
target_include_directories(mensora_options INTERFACE ${PROJECT_SOURCE_DIR})
if(MENSORA_WERROR)
  target_compile_options(mensora_options INTERFACE -Werror)
endif()
if(MENSORA_SANITIZE)
  target_compile_options(mensora_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(mensora_options INTERFACE -fsanitize=address,undefined)
endif()

# A subsystem library: every source, header and form of its folder, so that adding a unit
# needs no edit here.
function(mensora_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|ui|qrc)$")
  if(NOT sources)
    # A subsystem whose units are still to come.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE mensora_options ${ARG_LIBS})
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME mensora_${name})
  target_link_libraries(${name} PUBLIC mensora_options ${ARG_LIBS})
endfunction()
