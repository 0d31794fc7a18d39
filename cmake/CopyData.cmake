# Copies data/ (IconSets, PvoLangs.ini) beside the executable, replacing what was there.
if(EXISTS ${SRC}/IconSets)
  file(REMOVE_RECURSE ${DST}/IconSets)
  file(COPY ${SRC}/IconSets DESTINATION ${DST})
endif()
if(EXISTS ${SRC}/PvoLangs.ini)
  file(COPY ${SRC}/PvoLangs.ini DESTINATION ${DST})
endif()
