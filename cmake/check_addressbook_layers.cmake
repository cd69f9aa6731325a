# cmake -DSOURCE_DIR=<top> -P check_addressbook_layers.cmake
#
# The Address Book's libraries depend one way, lowest first:
#   addressbook/list < addressbook/search < addressbook/entry < addressbook/windows
# Fails when a file of one of them (its tests, benchmarks and fixtures too)
# includes a library above its own, or when the main header of list, search or
# entry (<folder>/<folder>.h, its table of contents) leaves out one of the
# library's public headers.
set(layers list search entry windows)
set(failures "")

foreach(layer IN LISTS layers)
  list(FIND layers ${layer} own)
  file(GLOB_RECURSE files ${SOURCE_DIR}/addressbook/${layer}/*.h ${SOURCE_DIR}/addressbook/${layer}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"addressbook/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"addressbook/([^/\"]+)/.*" "\\1" target "${line}")
      list(FIND layers ${target} at)
      if(at GREATER own)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
        string(APPEND failures "${name} includes addressbook/${target}, above addressbook/${layer}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(layer list search entry)
  set(main ${SOURCE_DIR}/addressbook/${layer}/${layer}.h)
  if(NOT EXISTS ${main})
    string(APPEND failures "addressbook/${layer}/${layer}.h, the library's main header, is missing\n")
    continue()
  endif()
  file(READ ${main} contents)
  file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/addressbook/${layer}/*.h)
  foreach(header IN LISTS headers)
    if(NOT header STREQUAL "addressbook/${layer}/${layer}.h")
      string(FIND "${contents}" "#include \"${header}\"" found)
      if(found EQUAL -1)
        string(APPEND failures "addressbook/${layer}/${layer}.h leaves out ${header}\n")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "The Address Book's libraries do not depend one way:\n${failures}")
endif()
