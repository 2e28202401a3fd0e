// A host that proves, in zero knowledge: "I know a message of 1,023 bytes with this checksum."
//
// The checksum is the last of h_0 = 0, h_(i+1) = h_i^2 + m_i in GF(2^8). (It is a toy, not a hash: anyone can find such
// a message.) Row i of the table holds m_i, h_i and a selector that is 1 on every row but the last.
//
//   zorvek_example BUNDLE_FILE PROOF_FILE
//
// A verifier needs the two files and the label.
#include <zorvek.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string_view>
#include <vector>

#include "bundle_generated.h"

namespace {

namespace wire = zorvek::wire;

constexpr std::size_t ROWS = 1024;
enum Column : std::uint32_t { MESSAGE, STATE, NOT_LAST, COLUMNS };

// The product of B8 cells: modulo x^8 + x^4 + x^3 + x + 1.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
  unsigned product = 0;
  for (int bit = 7; bit >= 0; --bit) product = (product << 1) ^ ((product >> 7) * 0x11B) ^ (((b >> bit) & 1U) * a);
  return static_cast<std::uint8_t>(product);
}

// The value of a B8 cell as a bundle wants it, in tower coordinates: there x is the byte 0x1B, which is x^8.
wire::ElementBytes element(std::uint8_t cell) {
  std::array<std::uint8_t, 32> bytes{cell};
  for (int i = 0; i < 3; ++i) bytes[0] = multiply(bytes[0], bytes[0]);
  return wire::ElementBytes(bytes);
}

// not_last * (next state + state^2 + message) = 0 on every row.
flatbuffers::Offset<wire::ConstraintAst> write_constraints(flatbuffers::FlatBufferBuilder& fbb) {
  std::vector<flatbuffers::Offset<wire::AstNode>> nodes;
  const auto push = [&](flatbuffers::Offset<wire::AstNode> node) {
    nodes.push_back(node);
    return static_cast<std::uint32_t>(nodes.size() - 1);
  };
  const auto cell = [&](Column column, bool next_row = false) {
    return push(wire::CreateAstNode(fbb, wire::AstNodeTag::Cell, column, next_row));
  };
  const auto binary = [&](wire::AstNodeTag tag, std::uint32_t left, std::uint32_t right) {
    return push(wire::CreateAstNode(fbb, tag, 0, false, nullptr, left, right));
  };

  const auto state = cell(STATE);
  const auto square = binary(wire::AstNodeTag::Mul, state, state);
  const auto step = binary(wire::AstNodeTag::Add, square, cell(MESSAGE));
  const auto difference = binary(wire::AstNodeTag::Add, step, cell(STATE, true));
  const std::vector<std::uint32_t> roots{binary(wire::AstNodeTag::Mul, difference, cell(NOT_LAST))};
  return wire::CreateConstraintAstDirect(fbb, &nodes, &roots);
}

// The public statement, which a verifier needs too.
flatbuffers::DetachedBuffer write_bundle(std::uint8_t checksum) {
  flatbuffers::FlatBufferBuilder fbb;
  const auto name = fbb.CreateString("checksum");
  const auto layout = fbb.CreateVector(std::vector{wire::ColumnType::B8, wire::ColumnType::B8, wire::ColumnType::Bit});
  const auto constraints = write_constraints(fbb);
  const wire::ElementBytes zero = element(0);
  const auto boundaries = fbb.CreateVector(
      std::vector{wire::CreateBoundaryConstraint(fbb, STATE, 0, wire::BoundaryTargetKind::Constant, 0, &zero),
                  wire::CreateBoundaryConstraint(fbb, STATE, ROWS - 1, wire::BoundaryTargetKind::PublicInput, 0)});
  // The shape named FirstRow is 1 on every row but the last.
  const auto fixed_columns =
      fbb.CreateVector(std::vector{wire::CreateFixedColumn(fbb, NOT_LAST, wire::FixedShapeKind::FirstRow)});
  const auto public_inputs = fbb.CreateVectorOfStructs(std::vector{element(checksum)});
  const std::vector<flatbuffers::Offset<wire::TraceColumn>> no_columns;  // the witness stays out of the bundle
  const auto trace = wire::CreateTraceDirect(fbb, &no_columns, ROWS);
  const auto config = wire::CreateProverConfig(fbb, /*num_queries=*/148, /*min_security_bits=*/100,
                                               /*outer_queries=*/121, /*zero_knowledge=*/true, /*log_inv_rate=*/2,
                                               /*fold_arity_log=*/3, /*early_stop_vars=*/6);

  wire::ProgramBundleBuilder bundle(fbb);
  bundle.add_version(9);
  bundle.add_name(name);
  bundle.add_num_columns(COLUMNS);
  bundle.add_column_layout(layout);
  bundle.add_constraint_ast(constraints);
  bundle.add_boundary_constraints(boundaries);
  bundle.add_fixed_columns(fixed_columns);
  bundle.add_num_rows(ROWS);
  bundle.add_num_public_inputs(1);
  bundle.add_public_inputs(public_inputs);
  bundle.add_main_trace(trace);
  bundle.add_config(config);
  fbb.Finish(bundle.Finish());
  return fbb.Release();
}

bool write_file(const char* path, const std::uint8_t* bytes, std::size_t size) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  file.close();
  if (!file.good()) std::fprintf(stderr, "cannot write %s\n", path);
  return file.good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zorvek_example BUNDLE_FILE PROOF_FILE\n");
    return 2;
  }

  constexpr std::string_view SECRET = "Only the checksum of this text leaves the phone. ";
  std::vector<std::uint8_t> message(ROWS), state(ROWS), not_last(ROWS);
  for (std::size_t row = 0; row + 1 < ROWS; ++row) {
    message[row] = static_cast<std::uint8_t>(SECRET[row % SECRET.size()]);
    state[row + 1] = multiply(state[row], state[row]) ^ message[row];
    not_last[row] = 1;  // the host fills a fixed column like any other
  }
  const WitnessColumn witness[COLUMNS] = {{ZORVEK_COLUMN_B8, ROWS, message.data()},
                                          {ZORVEK_COLUMN_B8, ROWS, state.data()},
                                          {ZORVEK_COLUMN_BIT, ROWS, not_last.data()}};
  const flatbuffers::DetachedBuffer bundle = write_bundle(state.back());

  std::random_device entropy;
  std::array<std::uint8_t, ZORVEK_SEED_BYTES> seed{};
  for (std::uint8_t& byte : seed) byte = static_cast<std::uint8_t>(entropy());

  constexpr std::string_view LABEL = "zorvek-example";
  std::uint8_t* proof = nullptr;
  std::size_t proof_size = 0;
  FfiError* error = nullptr;
  const auto start = std::chrono::steady_clock::now();
  const std::uint32_t status = zorvek_prove(bundle.data(), bundle.size(), witness, COLUMNS, nullptr, 0,
                                            reinterpret_cast<const std::uint8_t*>(LABEL.data()), LABEL.size(),
                                            seed.data(), nullptr, &proof, &proof_size, &error);
  const std::chrono::duration<double, std::milli> time = std::chrono::steady_clock::now() - start;
  if (status != ZORVEK_STATUS_OK) {
    std::fprintf(stderr, "status %u: %s\n", status, zorvek_error_message(error));
    zorvek_free_error(error);
    return 1;
  }

  const bool written = write_file(argv[1], bundle.data(), bundle.size()) && write_file(argv[2], proof, proof_size);
  zorvek_free_proof(proof, proof_size);
  if (!written) return 1;
  std::printf("zorvek %s proved checksum 0x%02x of %zu secret bytes in zero knowledge at 100 bits in %.1f ms\n",
              zorvek_version(), state.back(), ROWS - 1, time.count());
  std::printf("the statement is in %s; the proof, %zu bytes, is in %s\n", argv[1], proof_size, argv[2]);
  return 0;
}
