# Protocol benchmarks: codec against bare zlib, broadcast fan-out and refused connects
# against plain Asio.
add_executable(protocol_codec_bench ${CMAKE_CURRENT_LIST_DIR}/protocol_codec_bench.cpp)
target_link_libraries(protocol_codec_bench PRIVATE quilla_protocol benchmark::benchmark ZLIB::ZLIB)

add_executable(protocol_fanout_bench ${CMAKE_CURRENT_LIST_DIR}/protocol_fanout_bench.cpp)
target_link_libraries(protocol_fanout_bench PRIVATE quilla_net benchmark::benchmark)
target_include_directories(protocol_fanout_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)

# A flood of connects over the per-address limit, against plain Asio accepting and closing.
add_executable(protocol_connection_flood_bench
  ${CMAKE_CURRENT_LIST_DIR}/protocol_connection_flood_bench.cpp)
target_link_libraries(protocol_connection_flood_bench PRIVATE quilla_net benchmark::benchmark)
