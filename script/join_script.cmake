# Joins the injected script (run with cmake -P; see CMakeLists.txt for the variables).
# The adapter's files are the body of one strict function, so nothing but the globals it
# installs leaks into the page; the library runs only on a page that has none yet, so a second
# injection does not load it twice.
foreach(var HEADER LIBRARY ADAPTER SCRIPT ADAPTER_SCRIPT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "join_script.cmake: ${var} not given")
  endif()
endforeach()

file(READ ${HEADER} header)
file(READ ${LIBRARY} library)
set(adapter "(function () {\n\"use strict\";\n")
foreach(part IN LISTS ADAPTER)
  file(READ ${part} text)
  string(APPEND adapter "\n${text}")
endforeach()
string(APPEND adapter "})();\n")

# Written beside and renamed, so an interrupted build never leaves half a script.
file(WRITE ${ADAPTER_SCRIPT}.part "${header}\n${adapter}")
file(RENAME ${ADAPTER_SCRIPT}.part ${ADAPTER_SCRIPT})
file(WRITE ${SCRIPT}.part "${header}\nif (!window.WPP) {\n${library}\n}\n${adapter}")
file(RENAME ${SCRIPT}.part ${SCRIPT})
