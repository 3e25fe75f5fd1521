# The server's broadcast paths over loopback, against plain Asio baselines.
if(QUILLA_BUILD_TESTS)
  add_executable(server_benchmarks ${CMAKE_CURRENT_LIST_DIR}/server/server_benchmarks.cpp)
  target_link_libraries(server_benchmarks PRIVATE quilla_server_runtime_fakes
    benchmark::benchmark)
  target_include_directories(server_benchmarks PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})

  # 1,000 listeners joining with 30 songs queued, against a plain Asio server.
  add_executable(server_join_storm_bench ${CMAKE_CURRENT_LIST_DIR}/server/join_storm_bench.cpp)
  target_link_libraries(server_join_storm_bench PRIVATE quilla_server_runtime_fakes
    benchmark::benchmark)
  target_include_directories(server_join_storm_bench PRIVATE
    ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})

  # The engine's longest stall over a minute with slow outside services (two minutes).
  add_executable(server_stall_bench ${CMAKE_CURRENT_LIST_DIR}/server/engine_stall_bench.cpp)
  target_link_libraries(server_stall_bench PRIVATE
    quilla_server_runtime quilla_test_support benchmark::benchmark)
  target_compile_definitions(server_stall_bench PRIVATE
    QUILLA_ANNOUNCEMENT_MP3="${CMAKE_SOURCE_DIR}/tests/fixtures/voice/announcement_3s.mp3")

  # quilla_server_headless's resident memory at rest and with 1000 loopback clients.
  if(TARGET quilla_server_headless)
    add_executable(server_headless_memory_bench
      ${CMAKE_CURRENT_LIST_DIR}/server/headless_memory_bench.cpp)
    target_link_libraries(server_headless_memory_bench PRIVATE
      quilla_test_support quilla_settings benchmark::benchmark)
    target_include_directories(server_headless_memory_bench PRIVATE
      ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
    target_compile_definitions(server_headless_memory_bench PRIVATE
      QUILLA_SERVER_HEADLESS_BINARY="$<TARGET_FILE:quilla_server_headless>")
    add_dependencies(server_headless_memory_bench quilla_server_headless)
  endif()
endif()
