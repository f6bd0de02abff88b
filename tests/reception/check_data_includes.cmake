# Fails when the data side of the package includes a form's folder: reception/data/ may use
# mcommon and its own folder, never documents/, catalogues/, schedule/ or options/.
#   cmake -DDATA_DIR=<reception/data> -P check_data_includes.cmake
file(GLOB sources "${DATA_DIR}/*.h" "${DATA_DIR}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no sources in ${DATA_DIR}")
endif()
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)*(documents|catalogues|schedule|options)/")
  foreach(line IN LISTS lines)
    list(APPEND found "${source}: ${line}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" text)
  message(FATAL_ERROR "the data side includes a form's folder:\n${text}")
endif()
