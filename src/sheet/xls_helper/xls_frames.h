#pragma once
// The answer of the .xls helper (fenwick-xls) over its standard output, shared by the helper and the
// reader in the program.

#include <cstddef>
#include <cstdint>

namespace fw::xls_frames {

inline constexpr char kMagic[] = "FWXLS01\n";
inline constexpr std::size_t kMagicSize = sizeof kMagic - 1;

enum class TStatus : std::uint32_t { Ok = 0, Damaged = 1, Password = 2, NoSheet = 3, TooLarge = 4 };
enum class TKind : std::uint8_t { Int = 1, Double = 2, Text = 3, Date = 4, End = 0xFF };

// What an Excel 97-2003 worksheet can hold; a workbook that says more is refused (TooLarge).
inline constexpr std::uint32_t kMaxXlsRows = 65536;
inline constexpr std::uint32_t kMaxXlsCols = 256;

// The helper's answer is written once, at the end, and never grows past this.
inline constexpr std::uint64_t kMaxAnswerBytes = std::uint64_t(1) << 30;

} // namespace fw::xls_frames
