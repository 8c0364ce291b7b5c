# `gallery`: contact sheets (PNG) of every image set of the MAIN archive and a
# WAV reel of every sound, in build/gallery/. Not part of the normal build.
set(tess_gallery_dir ${PROJECT_BINARY_DIR}/gallery)
add_custom_target(gallery
  COMMAND ${CMAKE_COMMAND} -DGALLERY=$<TARGET_FILE:assetgallery> -DRSVG=${TESS_RSVG_CONVERT}
          -DSTAGE=${TESS_STAGE_MAIN} -DREZ=${TESS_ASSET_DIR}/MAIN.rez -DOUT=${tess_gallery_dir} -P ${PROJECT_SOURCE_DIR}/tools/gallery/run.cmake
  DEPENDS tess_assets assetgallery
  COMMENT "Writing the gallery to ${tess_gallery_dir}" VERBATIM)
