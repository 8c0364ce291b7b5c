# Removes files of a staging folder that are no longer part of its archive.
# -DSTAGE=<folder> -DLIST=<file listing the wanted paths, one a line, relative>
file(STRINGS "${LIST}" wanted)
file(GLOB_RECURSE present RELATIVE "${STAGE}" "${STAGE}/*")
foreach(f ${present})
  list(FIND wanted "${f}" i)
  if(i EQUAL -1)
    file(REMOVE "${STAGE}/${f}")
  endif()
endforeach()
