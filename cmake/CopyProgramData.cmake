# cmake -DSOURCE=<repo>/data -DTARGET=<program folder> -P CopyProgramData.cmake
# data/program holds the files of the program folder itself; every other
# folder of data/ goes into the program's Data tree.
file(GLOB entries LIST_DIRECTORIES true ${SOURCE}/*)
foreach(entry IN LISTS entries)
  get_filename_component(name ${entry} NAME)
  if(name STREQUAL "program")
    file(GLOB program_files ${entry}/*)
    file(COPY ${program_files} DESTINATION ${TARGET})
  elseif(IS_DIRECTORY ${entry})
    file(COPY ${entry} DESTINATION ${TARGET}/Data)
  endif()
endforeach()
