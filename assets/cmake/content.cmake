# Pictures made at build time from the readable
# sources under assets/src/<ARCHIVE>/. A source's folder is its folder in the
# archive; what it becomes follows from its ending:
#   NAME.svg      -> NAME.PNG   rasterised by rsvg-convert ({colour} names from PALETTE.md)
#   NAME.jpg.svg  -> NAME.JPG   the same, stored as JPEG (screens)
#   NAME.set      -> NAME/<item>.PNG, one per "frame" line (tools/imagegen/SetSpec.h)
#                    With a "caption <text id>" line the caption is the language file's
#                    [text] of that id: each frame becomes NAME/<item>.QXM, a script
#                    that draws the caption over BASES/<folder>/NAME/<item>.PNG, the
#                    same picture without it.
#                    A "hotspot X Y" line: the point of every frame placed on the
#                    sprite's position (instead of the centre).
# Names in the archive are upper case. .md and .txt files are notes and are skipped.
# Sounds and animations are made from assets/recipes/ (sounds_anis.cmake).
# rsvg-convert: TESS_RSVG_CONVERT, found in assets/CMakeLists.txt.
set(tess_palette ${CMAKE_CURRENT_SOURCE_DIR}/PALETTE.md)
set(tess_content_work ${TESS_ASSET_DIR}/work)

foreach(a ${TESS_ARCHIVES})
  set(root ${CMAKE_CURRENT_SOURCE_DIR}/src/${a})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS LIST_DIRECTORIES false ${root}/*)
  list(SORT srcs)
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${root} ${src})
    if(rel MATCHES "(^|/)\\.")
      continue()
    endif()
    get_filename_component(dir "${rel}" DIRECTORY)
    get_filename_component(name "${rel}" NAME)
    string(TOUPPER "${dir}" udir)
    if(udir)
      set(outdir ${TESS_STAGE_${a}}/${udir})
      set(workdir ${tess_content_work}/${a}/${udir})
    else()
      set(outdir ${TESS_STAGE_${a}})
      set(workdir ${tess_content_work}/${a})
    endif()

    if(name MATCHES "^(.+)\\.(md|txt)$")
      continue()
    elseif(name MATCHES "^(.+)\\.svg$")
      string(TOUPPER "${CMAKE_MATCH_1}" stem)
      if(stem MATCHES "^(.+)\\.JPG$")
        set(stem ${CMAKE_MATCH_1})
        set(out ${outdir}/${stem}.JPG)
        set(finish jpg ${workdir}/${stem}.png ${out})
      else()
        set(out ${outdir}/${stem}.PNG)
        set(finish png ${workdir}/${stem}.png ${out})
      endif()
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${workdir} ${outdir}
        COMMAND ${tess_tool_imagegen} subst ${tess_palette} ${src} ${workdir}/${stem}.svg
        COMMAND ${TESS_RSVG_CONVERT} -o ${workdir}/${stem}.png ${workdir}/${stem}.svg
        COMMAND ${tess_tool_imagegen} ${finish}
        DEPENDS ${src} ${tess_palette} ${tess_tool_imagegen_DEP}
        COMMENT "Drawing ${a}/${rel}" VERBATIM)
      tess_asset_generated(${a} ${out})
    elseif(name MATCHES "^(.+)\\.set$")
      string(TOUPPER "${CMAKE_MATCH_1}" stem)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
      file(STRINGS ${src} frame_lines REGEX "^[ \t]*frame[ \t]+[^ \t]+")
      file(STRINGS ${src} hard_lines REGEX "^[ \t]*edges[ \t]+hard")
      file(STRINGS ${src} hot_lines REGEX "^[ \t]*hotspot[ \t]+-?[0-9]+[ \t]+-?[0-9]+")
      file(STRINGS ${src} caption_lines REGEX "^[ \t]*caption[ \t]+[^ \t]")
      set(edge "")
      if(hard_lines)
        set(edge hard)
      endif()
      if(hot_lines)
        string(REGEX REPLACE "^[ \t]*hotspot[ \t]+(-?[0-9]+)[ \t]+(-?[0-9]+).*$" "hotspot;\\1;\\2" hot "${hot_lines}")
        list(APPEND edge ${hot})
      endif()
      set(dirs ${workdir}/${stem} ${outdir}/${stem})
      if(udir)
        set(base_rel BASES/${udir}/${stem})
      else()
        set(base_rel BASES/${stem})
      endif()
      if(caption_lines)
        list(APPEND dirs ${TESS_STAGE_${a}}/${base_rel})
      endif()
      set(cmds "")
      set(outs "")
      foreach(line ${frame_lines})
        string(REGEX REPLACE "^[ \t]*frame[ \t]+([^ \t]+).*$" "\\1" item "${line}")
        string(TOUPPER "${item}" uitem)
        set(w ${workdir}/${stem}/${uitem})
        if(caption_lines)
          set(picture ${TESS_STAGE_${a}}/${base_rel}/${uitem}.PNG)
          set(script ${outdir}/${stem}/${uitem}.QXM)
          list(APPEND outs ${picture} ${script})
          list(APPEND cmds
            COMMAND ${tess_tool_imagegen} qxm ${tess_palette} ${src} ${item} ${base_rel}/${uitem}.PNG ${script})
        else()
          set(picture ${outdir}/${stem}/${uitem}.PNG)
          list(APPEND outs ${picture})
        endif()
        list(APPEND cmds
          COMMAND ${tess_tool_imagegen} frame ${tess_palette} ${src} ${item} ${w}.svg
          COMMAND ${TESS_RSVG_CONVERT} -o ${w}.png ${w}.svg
          COMMAND ${tess_tool_imagegen} png ${w}.png ${picture} ${edge})
      endforeach()
      if(NOT outs)
        message(FATAL_ERROR "${src} has no frame lines")
      endif()
      add_custom_command(OUTPUT ${outs}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dirs}
        ${cmds}
        DEPENDS ${src} ${tess_palette} ${tess_tool_imagegen_DEP}
        COMMENT "Drawing ${a}/${rel}" VERBATIM)
      tess_asset_generated(${a} ${outs})
    else()
      message(FATAL_ERROR "assets/src/${a}/${rel}: no build rule for this kind of file")
    endif()
  endforeach()
endforeach()
