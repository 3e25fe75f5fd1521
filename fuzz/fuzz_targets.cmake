# quilla_fuzz_targets(<var>): the names of the fuzz targets, one per
# fuzz/<name>_fuzzer_sources.txt ("protocol" for protocol_fuzzer_sources.txt).
function(quilla_fuzz_targets out)
  file(GLOB manifests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzzer_sources.txt)
  set(names "")
  foreach(manifest IN LISTS manifests)
    get_filename_component(manifest_name ${manifest} NAME)
    string(REPLACE "_fuzzer_sources.txt" "" name ${manifest_name})
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
