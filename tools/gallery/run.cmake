# Run by the gallery target: -DGALLERY=<tool> -DRSVG=<rsvg-convert> -DSTAGE=<staging folder>
# -DREZ=<the packed archive of that folder> -DOUT=<folder>
file(REMOVE_RECURSE ${OUT}/sheets ${OUT}/qxm)
file(MAKE_DIRECTORY ${OUT}/sheets ${OUT}/qxm)
execute_process(COMMAND ${GALLERY} qxm ${REZ} ${OUT}/qxm COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GALLERY} sheets ${STAGE} ${OUT}/sheets ${OUT}/qxm COMMAND_ERROR_IS_FATAL ANY)
file(GLOB svgs ${OUT}/sheets/*.svg)
foreach(svg ${svgs})
  string(REGEX REPLACE "\\.svg$" ".png" png ${svg})
  execute_process(COMMAND ${RSVG} -o ${png} ${svg} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${svg})
endforeach()
execute_process(COMMAND ${GALLERY} reel ${STAGE} ${OUT}/sounds.wav COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Gallery written.\n"
  "  ${OUT}/sheets/sheet-*.png: every image set of the archive under its name, each frame on a\n"
  "    checkerboard (transparent parts show it) with its frame number, item name and size below;\n"
  "    QXM frames built as the game builds them, English captions included (also in ${OUT}/qxm).\n"
  "  ${OUT}/sounds.wav: every sound and music track one after another, with a short gap;\n"
  "    ${OUT}/sounds.txt gives each one's start time, length and name.")
