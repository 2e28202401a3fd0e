// Mutations that know what a bundle is. Changed bytes mostly fail the structural check; a changed program gets further.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorvek::test {

// The last bytes of an input, which a mutation of its program keeps: a fuzzer may take its other choices from them. A
// bundle may be followed by any bytes.
inline constexpr std::size_t TRAILER_BYTES = 4;

// Has the contract of LLVMFuzzerCustomMutator. Mostly it decodes the input, changes the program or the configuration
// and writes it again; otherwise it leaves the bytes to libFuzzer.
std::size_t mutate_bundle(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed);

}  // namespace zorvek::test
