#pragma once
// The answer of the .xls helper (fenwick-xls) over its standard output, shared by the helper and the
// reader in the program.

#include <cstddef>
#include <cstdint>

namespace fw::xls_frames {

inline constexpr char kMagic[] = "FWXLS01\n";
inline constexpr std::size_t kMagicSize = sizeof kMagic - 1;

enum class TStatus : std::uint32_t { Ok = 0, Damaged = 1, Password = 2, NoSheet = 3 };
enum class TKind : std::uint8_t { Int = 1, Double = 2, Text = 3, Date = 4, End = 0xFF };

// The helper writes out whenever this much is gathered.
inline constexpr std::size_t kFlushBytes = 1 << 20;

} // namespace fw::xls_frames
