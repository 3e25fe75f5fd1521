# The one version of Quilla is project(... VERSION) in the top CMakeLists.txt. The packages
# carry it, and the programs print it for --version from the header made here. Only the
# programs see the header, so a new version rebuilds their main files and nothing else.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${CMAKE_BINARY_DIR}/generated/quilla/version.h @ONLY)
add_library(quilla_version INTERFACE)
target_include_directories(quilla_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
foreach(program quilla_server quilla_server_headless quilla_client)
  if(TARGET ${program})
    target_link_libraries(${program} PRIVATE quilla_version)
  endif()
endforeach()
