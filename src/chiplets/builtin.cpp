// The built-in chiplets, one entry for each set of parameters.

#include <array>
#include <cstddef>
#include <string_view>

#include "chiplets/int_arith/int_arith.h"
#include "chiplets/modexp/modexp.h"
#include "chiplets/registry.h"
#include "chiplets/sha256/chiplet.h"

namespace zorvek {
namespace {

template <std::size_t ROUNDS_PER_ROW>
constexpr ChipletEntry sha256_entry(std::string_view fingerprint) {
  return {fingerprint, [] { return sha256_chiplet_definition(ROUNDS_PER_ROW); },
          [](const KernelBinding& binding) { return sha256_chiplet_kernel(binding, ROUNDS_PER_ROW); }};
}

constexpr std::array BUILTIN_CHIPLETS{
    sha256_entry<1>("87702cd3f37db61b7684f970ad1f737ac5ab0ab1934204ad434037a87afc4eab"),
    sha256_entry<2>("5882ca3a83ea1c5d4befc3c48a224986bc5a55a29159b429f257354d8bc49a4f"),
    sha256_entry<4>("3f6a1131e30b840d6865f7337e112ac81ceb73214d54c273f0697771e5096109"),
    sha256_entry<8>("134258999c4a1ceed3dde0faa4ad351256c93f6b27b1a57522a8bdbf3c61b11c"),
    sha256_entry<16>("c375b38e93f1dc6002cf250ab263e19700096e8791c585d0532d01581dd68fb4"),
    ChipletEntry{"61a06f5926bd62675d4ca87007e2e6a76402a56ffdc6f51d9ed0c6581986faef", int_arith_chiplet_definition<32>,
                 int_arith_chiplet_kernel<32>},
    ChipletEntry{"c04deb261d4d55479b56de31f7dabd8eea6a27b528ffe0906b3a8c4c19deffe3", int_arith_chiplet_definition<64>,
                 int_arith_chiplet_kernel<64>},
    ChipletEntry{"ae88b9c8156fbf6b07b465c9780071ab611b8243cbc4b77f6dedd31522017a3a", modexp_chiplet_definition,
                 modexp_chiplet_kernel},
};

}  // namespace

ChipletRegistry ChipletRegistry::builtin() { return ChipletRegistry(BUILTIN_CHIPLETS); }

}  // namespace zorvek
