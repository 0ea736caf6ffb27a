// Linked into the programs built away from the helper programs (tests, benchmarks): they use the
// build's helpers, beside the build's fenwick, as that program does.
#include "foundation/files.h"

namespace {

[[maybe_unused]] const bool kBuildHelpers = (fw::UseHelpersOf(QStringLiteral(FW_HELPERS)), true);

} // namespace
