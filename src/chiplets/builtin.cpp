// The built-in chiplets, one entry for each set of parameters.

#include <array>
#include <cstddef>
#include <string_view>

#include "chiplets/int_arith/chiplet.h"
#include "chiplets/keccak/chiplet.h"
#include "chiplets/modexp/chiplet.h"
#include "chiplets/ntt/chiplet.h"
#include "chiplets/poly_arith/chiplet.h"
#include "chiplets/registry.h"
#include "chiplets/sha256/chiplet.h"

namespace zorvek {
namespace {

// The count is a template parameter so that the lambdas can use it without a capture. Definition
// and kernel get the same count, which keeps the two in step. In the table each further round per
// row adds 516 to the first number of the shape and 480 to the second: 1319 + 516 = 1835 and 520 +
// 480 = 1000 for two rounds.
template <std::size_t ROUNDS_PER_ROW>
constexpr ChipletEntry sha256_entry(std::string_view fingerprint, FingerprintShape shape) {
  return {fingerprint, shape, [] { return sha256_chiplet_definition(ROUNDS_PER_ROW); },
          [](const KernelBinding& binding) { return sha256_chiplet_kernel(binding, ROUNDS_PER_ROW); }};
}

// Here the first two numbers of the shape grow by 4 and 7 for each bit of width. From 32 to 64
// bits that is 140 + 128 = 268 and 252 + 224 = 476.
template <std::size_t BIT_WIDTH>
constexpr ChipletEntry int_arith_entry(std::string_view fingerprint, FingerprintShape shape) {
  return {fingerprint, shape, [] { return int_arith_chiplet_definition(BIT_WIDTH); },
          [](const KernelBinding& binding) { return int_arith_chiplet_kernel(binding, BIT_WIDTH); }};
}

// Zero is a valid count with an entry of its own. Each product adds 3 to the first number of the
// shape and 1 to the second, so four products turn {820, 776, 4} into {832, 780, 4}.
template <std::size_t PRODUCT_COUNT>
constexpr ChipletEntry ntt_entry(std::string_view fingerprint, FingerprintShape shape) {
  return {fingerprint, shape, [] { return ntt_chiplet_definition(PRODUCT_COUNT); },
          [](const KernelBinding& binding) { return ntt_chiplet_kernel(binding, PRODUCT_COUNT); }};
}

template <std::size_t COUNT, bool WITH_COPY>
constexpr ChipletEntry poly_arith_entry(std::string_view fingerprint, FingerprintShape shape) {
  // Only the definition is told about WITH_COPY; the kernel gets the same arguments for both
  // variants. They still need separate entries, since their fingerprints and shapes differ: for a
  // count of 2, {3485, 3411, 8} becomes {3487, 3411, 10} with the copy.
  return {fingerprint, shape, [] { return poly_arith_chiplet_definition(COUNT, WITH_COPY); },
          [](const KernelBinding& binding) { return poly_arith_chiplet_kernel(binding, COUNT); }};
}

// Entries hold functions, so no chiplet is built until one of them is called. A fingerprint
// depends on how the constraint tree is nested: regrouping a sum in a text calls for a new string
// here, even if its values stay the same. Strings and parameters are paired by hand, and the
// compiler cannot tell when a string sits beside the wrong parameter. The array takes its length
// from the list, so a new entry needs no other change to this table.
constexpr std::array BUILTIN_CHIPLETS{
    ChipletEntry{"a60c35cdc1b2857689805bef2379d4be45dd2dc7696b16349968f7d7f8b5571c",
                 {1659, 1600, 1},
                 [] { return keccak_chiplet_definition(); },
                 keccak_chiplet_kernel},
    sha256_entry<1>("87702cd3f37db61b7684f970ad1f737ac5ab0ab1934204ad434037a87afc4eab", {1319, 520, 1}),
    sha256_entry<2>("5882ca3a83ea1c5d4befc3c48a224986bc5a55a29159b429f257354d8bc49a4f", {1835, 1000, 1}),
    sha256_entry<4>("3f6a1131e30b840d6865f7337e112ac81ceb73214d54c273f0697771e5096109", {2867, 1960, 1}),
    sha256_entry<8>("134258999c4a1ceed3dde0faa4ad351256c93f6b27b1a57522a8bdbf3c61b11c", {4931, 3880, 1}),
    sha256_entry<16>("c375b38e93f1dc6002cf250ab263e19700096e8791c585d0532d01581dd68fb4", {9059, 7720, 1}),
    int_arith_entry<32>("61a06f5926bd62675d4ca87007e2e6a76402a56ffdc6f51d9ed0c6581986faef", {140, 252, 1}),
    int_arith_entry<64>("c04deb261d4d55479b56de31f7dabd8eea6a27b528ffe0906b3a8c4c19deffe3", {268, 476, 1}),
    ChipletEntry{"ae88b9c8156fbf6b07b465c9780071ab611b8243cbc4b77f6dedd31522017a3a",
                 {8553, 3684, 1},
                 modexp_chiplet_definition,
                 modexp_chiplet_kernel},
    ntt_entry<0>("a7e8e3f65d9ea5d16ab09426258458fa51a7e947e3d62dbbe6a64ab9062c4ce3", {820, 776, 4}),
    ntt_entry<4>("fce4c33f89c1cf8951c25cc76ebb5d11acf7e539638cc5be8ea680c9310118ea", {832, 780, 4}),
    ntt_entry<6>("75b91e37b56e44a0d16d4f2050a1d2837ca165ff44bad356885d924911be0aa8", {838, 782, 4}),
    ntt_entry<8>("b989a8d58460dab10f7306610dc4e93b216d6a75a99d114c35700b325e889313", {844, 784, 4}),
    poly_arith_entry<2, false>("1a9fe53970632e4200e343fa1ec086cc42b0d549ef43ea49c7361d90f26c83e5", {3485, 3411, 8}),
    poly_arith_entry<2, true>("cf7ea1c9d62c1fa6c1e2b0691ab9042a67a7503b0791e4bb6ce48fe644df220d", {3487, 3411, 10}),
    poly_arith_entry<3, false>("3562a275fe5ff39c737a38348b3a5bf1d70fca59dd727c1551d019ad951426cf", {3489, 3415, 8}),
    poly_arith_entry<3, true>("0cff13555464aa77a2590eb51e4a400ddbfc378f87d2ed09df889dedaaf864d0", {3491, 3415, 10}),
    poly_arith_entry<4, false>("7c8eb58faee3d8d3e8555ceba54bc14a0fa7f00a7083a56199128d58a435544e", {3493, 3419, 8}),
    poly_arith_entry<4, true>("7573f7fb36ed52ed8e02fc9f1e1722b8ee24cff51396eb8e6194d7d913e6d42d", {3495, 3419, 10}),
    poly_arith_entry<5, false>("fdab57e78532edd47dac1fc8d96d0bcf2cbe6030c371be41691506782ecdc9be", {3497, 3423, 8}),
    poly_arith_entry<5, true>("b6e5e1377e1b370e35961281466df0aef589535e796536f805e874e12f69734c", {3499, 3423, 10}),
};

}  // namespace

// The table is a compile-time constant that lives as long as the program, and so do the string
// literals that its fingerprints view.
ChipletRegistry ChipletRegistry::builtin() { return ChipletRegistry(BUILTIN_CHIPLETS); }

}  // namespace zorvek
