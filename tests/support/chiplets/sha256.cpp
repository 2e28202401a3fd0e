/*
 * Runs SHA-256 and records each round in the chiplet's table, while a main table chains the
 * blocks. `Round` computes one round with its carries, and `Sha256Table::append` writes the rounds
 * of one block from the next free row on and returns the working variables without adding the
 * input state. That last addition belongs to the main table, which also links each sum to the next
 * row's input and exposes the final one as public inputs. `append` is to be called once per block,
 * for no more blocks than the table was made for.
 */
#include "support/chiplets/sha256.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "chiplets/sha256/chiplet.h"
#include "chiplets/sha256/constraints.h"
#include "support/chiplets/pinned_columns.h"
#include "support/chiplets/requests.h"
#include "support/random.h"

namespace zorvek::test {
namespace {

using std::rotr;

// Bit i is the carry out of bit i of x + y.
std::uint32_t carries(std::uint64_t x, std::uint64_t y) { return static_cast<std::uint32_t>(((x + y) ^ x ^ y) >> 1); }

void write_words(TableWitness& witness, std::size_t first_column, std::size_t row,
                 std::span<const std::uint32_t> words) {
  for (std::size_t i = 0; i < words.size(); ++i) witness.set_tower(first_column + i, row, words[i]);
}

// One round, with all that the chiplet stores of it. `w` is the schedule from W[t] on.
struct Round {
  Round(const Sha256State& state, const Sha256Block& w, std::uint32_t k) {
    const auto [a, b, c, d, e, f, g, h] = state;
    std::size_t additions = 0;
    // Carries are stored in the order of the calls, so reordering the additions below would move
    // them to other columns. The first seven belong to the state, the last three to the schedule.
    const auto add = [&](std::uint32_t x, std::uint32_t y) {
      carry[additions++] = carries(x, y);
      return x + y;
    };
    ch = (e & f) ^ (~e & g);
    maj = (a & b) ^ (a & c) ^ (b & c);
    // The nested calls run from the inside out: h plus the rotations of e, then ch, k and W[t].
    const std::uint32_t t1 = add(add(add(add(h, rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)), ch), k), w[0]);
    const std::uint32_t t2 = add(rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22), maj);
    const std::uint32_t new_e = add(d, t1);
    next_state = {add(t1, t2), a, b, c, new_e, e, f, g};

    const std::uint32_t sigma0 = rotr(w[1], 7) ^ rotr(w[1], 18) ^ (w[1] >> 3);
    const std::uint32_t sigma1 = rotr(w[14], 17) ^ rotr(w[14], 19) ^ (w[14] >> 10);
    // The window moves on by one word, and its new last word is W[t + 16], made from W[t + 14],
    // W[t + 9], W[t + 1] and W[t].
    std::copy(w.begin() + 1, w.end(), next_window.begin());
    next_window.back() = add(add(add(sigma1, w[9]), sigma0), w[0]);
  }

  std::uint32_t ch = 0;
  std::uint32_t maj = 0;
  std::array<std::uint32_t, SHA256_ADDITIONS> carry{};
  Sha256State next_state{};
  Sha256Block next_window{};
};

// The main table: sum = in + out, word by word.
struct ChainLayout {
  Sha256Words in;
  Sha256Words out;
  Sha256Words sum;
  Packed carry;
  std::size_t physical_block = 0;
  ColRange block;
  std::size_t has_next = 0;
};

ChainLayout declare_chain(CircuitBuilder& circuit) {
  const auto state = [&] {
    const Packed bits = circuit.packed(SHA256_STATE_WORDS);
    return Sha256Words{bits, circuit.words(bits)};
  };
  // The initializers run in this order, which is also the column order. `physical_block` must be
  // read right before the block columns are declared, as it is the physical place of the first of
  // them.
  return {.in = state(),
          .out = state(),
          .sum = state(),
          .carry = circuit.packed(SHA256_STATE_WORDS),
          .physical_block = circuit.physical_width(),
          .block = circuit.columns(SHA256_BLOCK_WORDS, ColumnType::B32),
          .has_next = circuit.column(ColumnType::Bit)};
}

void constrain_chain(CircuitBuilder& circuit, const ChainLayout& chain, std::size_t count) {
  // Set on each block's row but the last, which has no successor. The count must be at least 1, or
  // the subtraction wraps.
  circuit.pin(chain.has_next, CadenceShape{.values = {TowerB256::one()}, .stride = 1, .count = count - 1});
  TreeAlgebra tree(circuit);
  Sha256Gadgets words(tree);
  for (std::size_t i = 0; i < SHA256_STATE_WORDS; ++i) {
    const auto in = words.read(chain.in[i]), out = words.read(chain.out[i]), sum = words.read(chain.sum[i]);
    words.require_equal(sum, words.add(in, out, words.read(chain.carry, i)));
    // The sum of two tower values is zero just when they are equal, so this makes the next row's
    // input the sum of this row.
    tree.emit_when(tree.cell(chain.has_next), tree.next(chain.in[i].whole) + tree.cell(chain.sum[i].whole));
    circuit.add_boundary(chain.in[i].whole, 0, ConstantTarget{TowerB256::from_integer(SHA256_INITIAL_STATE[i])});
    // The public inputs are declared word by word, so the statement must supply them in the same
    // order.
    circuit.add_boundary(chain.sum[i].whole, count - 1, circuit.add_public_input());
  }
}

}  // namespace

Sha256Table::Sha256Table(std::size_t count, std::size_t rounds_per_row)
    : layout(Sha256Layout::of(rounds_per_row)), definition(sha256_chiplet_definition(rounds_per_row).value()) {
  // Must precede the witness, whose pinned columns are filled from these counts.
  set_cadence_counts(definition, count);
  // Three blocks of 64 rows need 192 rows and get 256; the spare ones stay zero outside the pinned
  // columns.
  witness = pinned_witness(definition, std::bit_ceil(count * layout.rows_per_block()));
}

Sha256State Sha256Table::append(const Sha256State& state, const Sha256Block& block) {
  const std::size_t first_row = next_row_;
  Sha256State variables = state;
  Sha256Block window = block;
  // The inner loop advances t and the outer one the row. With 4 rounds per row a block takes 16
  // rows. `rounds_per_row` must divide the number of rounds, or the inner loop would read past the
  // constants.
  for (std::size_t t = 0; t < SHA256_ROUNDS; ++next_row_) {
    // These hold the state and window before the first round of the row; what each round yields
    // goes to the columns at offset j.
    write_words(witness, layout.in.bits.physical_start, next_row_, variables);
    write_words(witness, layout.msg.bits.physical_start, next_row_, window);
    for (std::size_t j = 0; j < layout.rounds_per_row; ++j, ++t) {
      const Round round(variables, window, SHA256_ROUND_CONSTANTS[t]);
      variables = round.next_state;
      window = round.next_window;
      witness.set_tower(layout.new_a.bits.physical_start + j, next_row_, variables[0]);
      witness.set_tower(layout.new_e.bits.physical_start + j, next_row_, variables[4]);
      witness.set_tower(layout.sched.bits.physical_start + j, next_row_, window.back());
      witness.set_tower(layout.ch.physical_start + j, next_row_, round.ch);
      witness.set_tower(layout.maj.physical_start + j, next_row_, round.maj);
      write_words(witness, layout.carry.physical_start + SHA256_ADDITIONS * j, next_row_, round.carry);
    }
  }
  const std::size_t out_column = layout.msg.bits.physical_start + SHA256_BLOCK_WORDS;
  // The output is known just after the last round, yet it stands on every row of the block, so it
  // is filled in afterwards. Its columns follow the 16 message words.
  for (std::size_t row = first_row; row < next_row_; ++row) write_words(witness, out_column, row, variables);
  return variables;
}

std::vector<Sha256Block> sha256_blocks(std::string_view message) {
  std::vector<std::uint8_t> bytes(message.begin(), message.end());
  // After this byte, zeros leave room for the 8-byte length. A message of 55 bytes fits one block,
  // while one of 56 needs a second.
  bytes.push_back(0x80);
  while (bytes.size() % 64 != 56) bytes.push_back(0);
  const std::uint64_t bit_length = 8 * message.size();
  for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(bit_length >> shift));

  std::vector<Sha256Block> blocks(bytes.size() / 64);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::uint32_t& word = blocks[i / 64][i % 64 / 4];
    // Words are big-endian: the first of four bytes ends up on top.
    word = word << 8 | bytes[i];
  }
  return blocks;
}

// The count is also the seed, so the same count gives the same blocks.
std::vector<Sha256Block> random_sha256_blocks(std::size_t count) { return Random(count).vector<Sha256Block>(count); }

Statement sha256_statement(std::span<const Sha256Block> blocks, std::size_t rounds_per_row) {
  Sha256Table table(blocks.size(), rounds_per_row);

  auto circuit = CircuitBuilder::create("Sha256Chain", std::bit_ceil(std::max<std::size_t>(blocks.size(), 2))).value();
  const ChainLayout chain = declare_chain(circuit);
  constrain_chain(circuit, chain, blocks.size());
  std::vector<std::size_t> request;
  // The order has to match the column keys of the chiplet's endpoint, since `add_requests` pairs
  // them by position.
  for (const ColRange words : {chain.in.words, chain.block, chain.out.words}) {
    for (std::size_t i = 0; i < words.len; ++i) request.push_back(words.at(i));
  }
  add_requests(circuit, table.definition.permutation_checks.at(0), request, blocks.size());
  circuit.add_group(table.definition);
  Statement statement = statement_of(std::move(circuit).build().value());

  TableWitness& main = statement.witness.main;
  Sha256State state = SHA256_INITIAL_STATE;
  for (std::size_t row = 0; row < blocks.size(); ++row) {
    const Sha256State out = table.append(state, blocks[row]);
    write_words(main, chain.in.bits.physical_start, row, state);
    write_words(main, chain.physical_block, row, blocks[row]);
    write_words(main, chain.out.bits.physical_start, row, out);
    for (std::size_t i = 0; i < SHA256_STATE_WORDS; ++i) {
      // Needs the state from before the addition on the next line, as does the input written
      // above.
      main.set_tower(chain.carry.physical_start + i, row, carries(state[i], out[i]));
      state[i] += out[i];
    }
    write_words(main, chain.sum.bits.physical_start, row, state);
  }
  // After the loop `state` is the sum on the last block's row, which the boundaries tie to these
  // inputs.
  for (const std::uint32_t word : state) statement.program.public_inputs.push_back(TowerB256::from_integer(word));
  statement.witness.chiplets.push_back(std::move(table.witness));
  return statement;
}

}  // namespace zorvek::test
