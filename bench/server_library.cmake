# The built-in library's radio and speech in the running server: "随机播放" until
# "系统随机", a request until "歌曲播放", against the speech (and radio) answered by a
# stand-in with a fixed MP3.
if(QUILLA_BUILD_TESTS AND TARGET quilla_server AND TARGET quilla_client_search)
  add_executable(server_library_bench ${CMAKE_CURRENT_LIST_DIR}/server/library_radio_speech_bench.cpp)
  target_link_libraries(server_library_bench PRIVATE
    quilla_test_support quilla_client_search quilla_settings benchmark::benchmark)
  target_include_directories(server_library_bench PRIVATE
    ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR})
  target_compile_definitions(server_library_bench PRIVATE
    QUILLA_SERVER_BINARY="$<TARGET_FILE:quilla_server>"
    QUILLA_ANNOUNCEMENT_MP3="${CMAKE_SOURCE_DIR}/tests/fixtures/voice/announcement_3s.mp3")
  add_dependencies(server_library_bench quilla_server)
endif()
