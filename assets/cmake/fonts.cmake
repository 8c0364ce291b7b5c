# The game's TrueType faces, copied from the system's font packages
# (fonts-liberation2, fonts-comic-neue, fonts-dejavu-core) into MAIN/FONTS.
# The [font] blocks of MAIN/INFO/CONFIG.QXF map the game's face names onto them.
set(TESS_SYSTEM_FONT_DIR "/usr/share/fonts" CACHE PATH "Where the font packages install their files")
set(tess_fonts
  "truetype/liberation2/LiberationSans-Regular.ttf|SANS.TTF"
  "truetype/liberation2/LiberationSans-Bold.ttf|SANSBOLD.TTF"
  "opentype/comic-neue/ComicNeue-Regular.otf|COMIC.TTF"
  "opentype/comic-neue/ComicNeue-Bold.otf|COMICBOLD.TTF"
  "truetype/dejavu/DejaVuSans.ttf|DEJAVU.TTF")
foreach(entry ${tess_fonts})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 src)
  list(GET parts 1 item)
  set(src ${TESS_SYSTEM_FONT_DIR}/${src})
  if(NOT EXISTS ${src})
    message(FATAL_ERROR "Font ${src} is missing: install fonts-liberation2, fonts-comic-neue and fonts-dejavu-core")
  endif()
  set(out ${TESS_STAGE_MAIN}/FONTS/${item})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out}
    DEPENDS ${src}
    COMMENT "Staging font ${item}" VERBATIM)
  tess_asset_generated(MAIN ${out})
endforeach()
