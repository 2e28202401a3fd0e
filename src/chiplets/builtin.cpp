// The built-in chiplets, one entry for each set of parameters.

#include <array>

#include "chiplets/registry.h"

namespace zorvek {
namespace {

constexpr std::array<ChipletEntry, 0> BUILTIN_CHIPLETS{};

}  // namespace

ChipletRegistry ChipletRegistry::builtin() { return ChipletRegistry(BUILTIN_CHIPLETS); }

}  // namespace zorvek
