# Sounds and animations written as text under assets/recipes/<ARCHIVE>/:
# <path>/<NAME>.tone is rendered by oggtone (recipe format in
# tools/oggtone/OggTone.h) into <path>/<NAME>.OGG of the archive, and
# <path>/<NAME>.ani.txt is compiled by anic (tools/anic/AniCompiler.h) into
# <path>/<NAME>.ANI. Both tools give the same bytes on every run.
foreach(a ${TESS_ARCHIVES})
  file(GLOB_RECURSE recipes CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/recipes/${a}/*.tone ${CMAKE_CURRENT_SOURCE_DIR}/recipes/${a}/*.ani.txt)
  list(SORT recipes)
  foreach(src ${recipes})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR}/recipes/${a} ${src})
    if(rel MATCHES "\\.tone$")
      string(REGEX REPLACE "\\.tone$" ".OGG" rel "${rel}")
      set(tool oggtone)
    else()
      string(REGEX REPLACE "\\.ani\\.txt$" ".ANI" rel "${rel}")
      set(tool anic)
    endif()
    set(out ${TESS_STAGE_${a}}/${rel})
    get_filename_component(dir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${tess_tool_${tool}} ${src} ${out}
      DEPENDS ${src} ${tess_tool_${tool}_DEP}
      COMMENT "Making ${a}/${rel}" VERBATIM)
    tess_asset_generated(${a} ${out})
  endforeach()
endforeach()
