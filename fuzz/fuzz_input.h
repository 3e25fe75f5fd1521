#pragma once
// What every fuzz target needs: a check that stops the run where a property fails, and a
// reader that takes the input apart into the pieces a target feeds to its entry points.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quilla::fuzz {

// Stops the run (a crash libFuzzer reports with the input) when `ok` is false.
inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Reads an input from the front. Reads past the end give zeros and empty pieces.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return rest_.empty(); }

  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }

  // `bytes` bytes as a little-endian number (at most 8).
  std::uint64_t Number(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{Byte()} << (8 * i);
    return value;
  }

  // The next `length` bytes, or fewer where the input ends.
  std::string_view Take(std::size_t length) {
    const std::string_view piece = rest_.substr(0, length);
    rest_.remove_prefix(piece.size());
    return piece;
  }

  // A piece whose length is the next two bytes (little-endian).
  std::string_view Piece() { return Take(static_cast<std::size_t>(Number(2))); }

  // Everything not read yet.
  std::string_view Rest() { return Take(rest_.size()); }

 private:
  std::string_view rest_;
};

}  // namespace quilla::fuzz
