#include "platform/random.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace zorvek {
namespace {

using GetRandom = ssize_t (*)(void*, std::size_t, unsigned);

// Android's C library has `getrandom` only from API level 28, and an old kernel or a sandbox may refuse the call.
GetRandom find_getrandom() {
  const auto function = reinterpret_cast<GetRandom>(dlsym(RTLD_DEFAULT, "getrandom"));
  std::uint8_t unused = 0;
  if (function == nullptr || (function(&unused, 0, 0) < 0 && (errno == ENOSYS || errno == EPERM))) return nullptr;
  return function;
}

// The urandom device answers even before the kernel has gathered entropy; the random device becomes readable only
// after. Returns a descriptor, or -1 with `errno` set.
int open_urandom_when_seeded() {
  pollfd random{.fd = open("/dev/random", O_RDONLY | O_CLOEXEC), .events = POLLIN, .revents = 0};
  if (random.fd < 0) return -1;
  const int ready = poll(&random, 1, -1);
  const int poll_error = errno;
  close(random.fd);
  errno = poll_error;
  return ready < 0 ? -1 : open("/dev/urandom", O_RDONLY | O_CLOEXEC);
}

// The device is opened once and stays open; a failure to open it is tried again by the next read.
ssize_t read_urandom(void* out, std::size_t size) {
  struct Device {
    std::mutex mutex;
    int descriptor = -1;
  };
  static auto* const device = new Device;
  const std::scoped_lock lock(device->mutex);
  if (device->descriptor < 0) device->descriptor = open_urandom_when_seeded();
  return device->descriptor < 0 ? -1 : read(device->descriptor, out, size);
}

ssize_t read_os_random(void* out, std::size_t size) {
  static const GetRandom getrandom = find_getrandom();
  return getrandom != nullptr ? getrandom(out, size, 0) : read_urandom(out, size);
}

}  // namespace

RandomResult fill_os_random(std::span<std::uint8_t> out) { return fill_random_from(read_os_random, out); }

RandomResult fill_random_from(RandomReader reader, std::span<std::uint8_t> out) {
  while (!out.empty()) {
    errno = 0;
    const ssize_t delivered = reader(out.data(), out.size());
    if (delivered == -1) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error <= 0) return std::unexpected("errno: did not return a positive value");
      return std::unexpected("OS Error: " + std::to_string(error));
    }
    if (delivered <= 0 || static_cast<std::size_t>(delivered) > out.size()) {
      return std::unexpected("unexpected situation");
    }
    out = out.subspan(static_cast<std::size_t>(delivered));
  }
  return {};
}

}  // namespace zorvek
