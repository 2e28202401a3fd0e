/*
 * Runs Keccak-f in software, records every round in the chiplet's table, and builds main tables
 * that request the permutations. `Requester` holds the part that both statements share: the lanes,
 * the selector and the bus, then in `finish` the chiplet and the lane values. The SHA3-256
 * statement adds columns and constraints between those two steps, which tie the permutations into
 * a sponge, and fills its own block columns after `finish`.
 */
#include "support/chiplets/keccak.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/bits.h"
#include "chiplets/keccak/chiplet.h"
#include "chiplets/keccak/layout.h"
#include "program/circuit_builder.h"
#include "support/chiplets/requests.h"
#include "support/random.h"

namespace zorvek::test {
namespace {

constexpr std::size_t RATE_BYTES = 136;
constexpr std::size_t RATE_LANES = RATE_BYTES / 8;
constexpr std::size_t DIGEST_LANES = 4;

void set_state(TableWitness& table, std::size_t row, const KeccakState& state) {
  for (std::size_t lane = 0; lane < KECCAK_LANES; ++lane) table.set_tower(lane, row, state[lane]);
}

// One on the rows first, first + stride, ..., `count` of them.
CadenceShape every(std::size_t stride, std::size_t first, std::size_t count) {
  // Only place 0 of a period is one. With stride 2, first 1 and count 3 the ones are on rows 1, 3
  // and 5.
  std::vector<TowerB256> values(stride);
  values[0] = TowerB256::from_integer(1);
  return {.values = std::move(values), .stride = stride, .count = count, .origin = first};
}

// A main table that requests permutations. Its first columns are the 25 lanes and the selector.
class Requester {
 public:
  explicit Requester(std::size_t count)
      : circuit(CircuitBuilder::create("keccak_requests", std::bit_ceil(2 * count)).value()),
        lanes(circuit.columns(KECCAK_LANES, ColumnType::B64)) {
    const std::size_t selector = circuit.column(ColumnType::Bit);
    // Covers an input row and an output row for each permutation and leaves the rows of the
    // rounding up unselected: 3 permutations use 6 of 8 rows.
    circuit.pin(selector, every(1, 0, 2 * count));
    circuit.add_bus(keccak_service().bus_id, keccak_bus_endpoint(lanes.start, EmitSide::Request, selector));
  }

  // Witness columns that the caller has added are left zero.
  Statement finish(std::span<const KeccakState> inputs, std::size_t chiplet_rows) && {
    // Built first, because the chiplet's definition needs the height that `keccak_witness` chose.
    TableWitness chiplet = keccak_witness(inputs, chiplet_rows);
    circuit.add_group(keccak_chiplet_definition(chiplet.num_rows(), inputs.size()).value());
    Statement statement = statement_of(std::move(circuit).build().value());
    statement.witness.chiplets.push_back(std::move(chiplet));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      // The lanes were the first columns to be added, so lane i is physical column i, as
      // `set_state` assumes.
      set_state(statement.witness.main, 2 * i, inputs[i]);
      set_state(statement.witness.main, 2 * i + 1, keccak_f(inputs[i]));
    }
    return statement;
  }

  // Must stay declared before `lanes`, whose initializer takes its columns from it.
  CircuitBuilder circuit;
  ColRange lanes;
};

std::vector<std::uint8_t> sha3_padded(std::span<const std::uint8_t> message) {
  // There is always room for at least one byte of padding: 135 bytes give one block, and 136 give
  // two, the second being padding alone.
  std::vector<std::uint8_t> padded((message.size() / RATE_BYTES + 1) * RATE_BYTES);
  std::ranges::copy(message, padded.begin());
  // Both marks are xored in, since they share a byte when one byte is free. A message of 135 bytes
  // ends in 0x06 ^ 0x80 = 0x86.
  padded[message.size()] ^= 0x06;
  padded.at(padded.size() - 1) ^= 0x80;
  return padded;
}

// The state that enters each permutation of the sponge.
std::vector<KeccakState> absorb(std::span<const std::uint8_t> padded) {
  std::vector<KeccakState> inputs;
  for (std::size_t at = 0; at < padded.size(); at += RATE_BYTES) {
    KeccakState state = inputs.empty() ? KeccakState{} : keccak_f(inputs.back());
    // Only the 17 rate lanes take message words; lanes 17 to 24 pass from one permutation to the
    // next unchanged.
    for (std::size_t i = 0; i < RATE_LANES; ++i) state[i] ^= load_unaligned<std::uint64_t>(&padded[at + 8 * i]);
    inputs.push_back(state);
  }
  return inputs;
}

}  // namespace

KeccakState keccak_round(const KeccakState& state, std::size_t round) {
  std::array<std::uint64_t, 5> parity{};
  // The parity of each column x, over its five lanes x + 5 y.
  for (std::size_t lane = 0; lane < KECCAK_LANES; ++lane) parity[lane % 5] ^= state[lane];
  KeccakState moved{};
  for (std::size_t x = 0; x < 5; ++x) {
    for (std::size_t y = 0; y < 5; ++y) {
      const std::uint64_t theta = state[x + 5 * y] ^ parity[(x + 4) % 5] ^ std::rotl(parity[(x + 1) % 5], 1);
      // Lane (x, y) moves to (y, 2 x + 3 y), so lane 1 lands in lane 10. The offsets are indexed
      // by 5 x + y, unlike the lanes, which go by x + 5 y.
      moved[y + 5 * ((2 * x + 3 * y) % 5)] = std::rotl(theta, static_cast<int>(KECCAK_RHO_OFFSETS[5 * x + y]));
    }
  }
  KeccakState next{};
  for (std::size_t lane = 0; lane < KECCAK_LANES; ++lane) {
    const std::size_t plane = lane - lane % 5;
    // Reads `moved` and writes `next`, because each lane needs its two neighbours as they were
    // before this step. The neighbours wrap within the row of five: lane 9 reads lanes 5 and 6.
    next[lane] = moved[lane] ^ (~moved[plane + (lane + 1) % 5] & moved[plane + (lane + 2) % 5]);
  }
  next[0] ^= KECCAK_ROUND_CONSTANTS[round];
  return next;
}

KeccakState keccak_f(KeccakState state) {
  for (std::size_t round = 0; round < KECCAK_ROUNDS; ++round) state = keccak_round(state, round);
  return state;
}

std::vector<KeccakState> random_keccak_states(std::size_t count, std::uint64_t seed) {
  return Random(seed).vector<KeccakState>(count);
}

TableWitness keccak_witness(std::span<const KeccakState> inputs, std::size_t num_rows) {
  std::vector<ColumnType> layout(KECCAK_LANES, ColumnType::B64);
  // The three columns after the lanes are addressed through `KeccakWitnessColumns`, so this order
  // must agree with it.
  layout.insert(layout.end(), {ColumnType::B32, ColumnType::Bit, ColumnType::Bit});
  // A height given by the caller must hold KECCAK_ROUNDS + 1 rows for each input.
  TableWitness table(layout, num_rows != 0 ? num_rows : std::bit_ceil(KECCAK_BLOCK_ROWS * inputs.size()));
  std::size_t row = 0;
  for (KeccakState state : inputs) {
    table.set_tower(KeccakWitnessColumns::BLOCK_IO, row, 1);
    for (std::size_t round = 0; round < KECCAK_ROUNDS; ++round, ++row) {
      // A row holds the state before its round, so the state is written before it is advanced.
      set_state(table, row, state);
      table.set_tower(KeccakWitnessColumns::ROUND_WORD, row, pow2(round));
      table.set_tower(KeccakWitnessColumns::ROUND_ACTIVE, row, 1);
      state = keccak_round(state, round);
    }
    // The extra row holds the output. It is marked `BLOCK_IO` like the block's first row, but has
    // no active round.
    set_state(table, row, state);
    table.set_tower(KeccakWitnessColumns::BLOCK_IO, row++, 1);
  }
  return table;
}

Statement keccak_permutations_statement(std::size_t count, std::size_t chiplet_rows) {
  return Requester(count).finish(random_keccak_states(count), chiplet_rows);
}

// An input is the output before it, or zero, plus a block of the padded message. The padding is fixed bit by bit.
Statement sha3_256_statement(std::span<const std::uint8_t> message) {
  const std::vector<std::uint8_t> padded = sha3_padded(message);
  const std::vector<KeccakState> inputs = absorb(padded);
  const std::size_t blocks = inputs.size();
  // Input rows are even: with 3 blocks the last input is on row 4 and the digest on row 5.
  const std::size_t last_input = 2 * blocks - 2;

  Requester table(blocks);
  CircuitBuilder& circuit = table.circuit;
  const ColRange lanes = table.lanes;
  const std::size_t chained = circuit.column(ColumnType::Bit);  // the outputs that another permutation follows
  const std::size_t first = circuit.column(ColumnType::Bit);
  const Packed block = circuit.packed(RATE_LANES, ColumnType::B64);  // on an input's row, the block that it absorbs
  const ColRange block_words = circuit.words(block);
  // The last output is left out, as no input follows it. A single block gives a count of zero.
  circuit.pin(chained, every(2, 1, blocks - 1));
  circuit.pin(first, every(1, 0, 1));

  for (std::size_t i = 0; i < KECCAK_LANES; ++i) {
    // Addition in this field is xor, so adding the block to an input's lane gives back the state
    // before the block was absorbed. Lanes past the rate absorb nothing.
    const auto before_absorbing = [&](bool next_row) {
      const ExprRef lane = circuit.cell(lanes.at(i), next_row);
      return i < RATE_LANES ? lane + circuit.cell(block_words.at(i), next_row) : lane;
    };
    // The sponge starts from zero, so the first input equals its block in the rate lanes and is
    // zero in the others.
    circuit.assert_zero(circuit.cell(first) * before_absorbing(false));
    // On a chained output's row, the next row without its block must equal this output.
    circuit.assert_zero(circuit.cell(chained) * (before_absorbing(true) + circuit.cell(lanes.at(i))));
  }
  const std::span<const std::uint8_t> last_block = std::span(padded).last(RATE_BYTES);
  // Starts at the first bit after the message: 3 bytes leave bits 24 to 1087 fixed. If the length
  // is a multiple of 136, the whole last block is fixed.
  for (std::size_t bit = 8 * (message.size() % RATE_BYTES); bit < 8 * RATE_BYTES; ++bit) {
    const TowerB256 value = TowerB256::from_integer((last_block[bit / 8] >> (bit % 8)) & 1);
    circuit.add_boundary(block.all_bits().at(bit), last_input, ConstantTarget{value});
  }
  for (std::size_t i = 0; i < DIGEST_LANES; ++i) {
    circuit.add_boundary(lanes.at(i), last_input + 1, circuit.add_public_input());
  }

  Statement statement = std::move(table).finish(inputs, 0);
  TableWitness& main = statement.witness.main;
  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::size_t i = 0; i < RATE_LANES; ++i) {
      // `finish` writes only the lanes, so the block words are filled here, and only on input
      // rows.
      main.set_tower(block.physical_start + i, 2 * b, load_unaligned<std::uint64_t>(&padded[RATE_BYTES * b + 8 * i]));
    }
  }
  // Pushed in the order in which the boundaries above added their public inputs.
  for (std::size_t i = 0; i < DIGEST_LANES; ++i) {
    statement.program.public_inputs.push_back(main.tower(i, last_input + 1));
  }
  return statement;
}

}  // namespace zorvek::test
