// Random bytes from the operating system's cryptographic source.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace zorvek {

// Success, or the description of a failure: "OS Error: N", "errno: did not return a positive value" or
// "unexpected situation".
using RandomResult = std::expected<void, std::string>;

// Fills `out` from `getrandom` where the process has it, else from the urandom device. Blocks until the kernel's
// source has been initialised.
RandomResult fill_os_random(std::span<std::uint8_t> out);

// Has the contract of `read`: the number of bytes delivered, or -1 with `errno` set.
using RandomReader = ssize_t (*)(void* out, std::size_t size);

// Fills `out` from `reader`, going on after short reads and interruptions.
RandomResult fill_random_from(RandomReader reader, std::span<std::uint8_t> out);

}  // namespace zorvek
