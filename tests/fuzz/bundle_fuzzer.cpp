// Any bytes through the structural check, the decoder and the rules of a program. None of them may throw, and what
// decodes must survive being written and decoded again.
#include <bit>
#include <vector>

#include "base/check.h"
#include "fuzz/bundle_mutator.h"
#include "interface/bundle/decode.h"
#include "program/program_checks.h"
#include "support/bundle_writer.h"
#include "transcript/program_id.h"

using namespace zorvek;

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned seed) {
  return test::mutate_bundle(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Result<DecodedBundle> bundle = decode_bundle({data, size});
  if (!bundle) return 0;
  const Program& program = bundle->program;
  ZORVEK_CHECK(decode_bundle(test::write_bundle(program, bundle->config)) == bundle.value(), "decoding lost something");

  std::vector<std::size_t> chiplet_vars(program.chiplet_defs.size());
  for (std::size_t i = 0; i < chiplet_vars.size(); ++i) chiplet_vars[i] = data[size - 1 - i % test::TRAILER_BYTES] % 64;
  if (check_program(program, program.instance(), bundle->config, std::countr_zero(program.num_rows), chiplet_vars)) {
    compute_program_id(program);
  }
  return 0;
}
