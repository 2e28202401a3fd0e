/*
 * Computes base^65537 as a chain of modular products and writes each product, limb by limb, into
 * the chiplet's rows. `modexp_blocks` makes the chain, `LongProduct` works out the sums, carries
 * and digits of one multiplication, and `WitnessWriter` spreads them over a block's rows. Most
 * cells hold an integer x as g^x, so that sums of integers become products of cells. A block's
 * rows also finish the upper half of the products of the block before, so blocks are written with
 * their predecessor at hand, and block 0 follows the last one.
 */
#include "support/chiplets/modexp.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "chiplets/modexp/chiplet.h"
#include "chiplets/modexp/exp_form.h"
#include "support/chiplets/pinned_columns.h"
#include "support/chiplets/requests.h"

namespace zorvek::test {
namespace {

using namespace modexp;
using Wide = __uint128_t;

constexpr std::string_view KNOWN_MODULUS =
    "e583d61435bb5c11e95027004448a6a1c5c7d1861674518de3bb41b36bf82959cb01c357b9c7e435396bcb8fac9abb0c3478442b"
    "4a8aa593eb40a9b81a070205e323bb2abf00188dca22e4c76237dbe6b03da701c632976a10363c5f972651dafdb119a9ec801bdf"
    "df2965b3819ad93b21e6a46f1c670ea90d243a163cee5e2c2b1e1885283b73a66c2ea417b99de255f386825473b7a490f23b2cc4"
    "b4174a672b5ebaa061076dc3ba6ace6c0a78250fb339a4769ddcc6f8efb6fbfe8de4ab47558298e214b044d79acd8acde5f6db1d"
    "76b6745180b65386569c803601a5ba50ad38835eddd6ff552fa73207237751aa4462ebfc5f915ef09cfbac6e7687a66f";
constexpr std::string_view KNOWN_BASE =
    "0a8c16a8f554d8c2b83a04209be01b4ff09131582c2c93ab25362104946dc860b36ac08417ea3a98c3d0560da382fe103131b13d"
    "65ec29f8119e333a6b8c290d32bba064ebc1d3d2899f57f77f2a75ec92aeb20c15b7d95f8034a6a704789365eaeb999b8a2e547e"
    "22184e8215607df9e4794195021cd6ff548914ef33fb4b4fda298adee5329b4e329a86139425b3e2c3ad4d991f0916cb00fded65"
    "98cae043f6c986f21caf107ad9c98c23e80a86cfbc79ce036cbaccf13c9a8df50602fe0c239edd3a7de0d208d886c5d060fa1c95"
    "e553fb510e06acd4694398c5e11e99fb01597ac1e2eb17c8b573f6c5331155190b0ecf26cf3c17e55777039e47fbb3b4";
// Python's pow(base, 65537, modulus).
constexpr std::string_view KNOWN_RESULT =
    "249c93a87bbb7504ef834c2ec063ae6eef60e93dd0b540d436accf96386d217116a97e6fdc895f8c7d4fdcbcb2a24ac7146af3fa"
    "680c35b25ccb06cbffa16e9ba959cedec0972cc7c20236e6d7f1402ad43b9aaff6b06f944db2b589714639478ddb076d6561c5f4"
    "014b7933fad178a353f94d29b6dd5d7118ff86fe3deb09ac760abf2fb2afe47328bff27f27904e3a3a3bc9553f1547bab8eb9e26"
    "3ad9019801f4c2cf3aff1c20ad37911dc98ddaf2c17d9fe9c157c724b55ff24ae419407929d1837261dae13792cd50624a761857"
    "5c4566274be81ca7224fec9c0786322ace9e514dad104bc43a397d3ca696d85b5b549326f4e249155ebadd72dbd8b374";

// g^x, from a table for each byte of x. Every cell is made from its integer so, and not by the circuit's recurrences.
B128 exp_form(Wide x) {
  // Built once, on the first call. Entry v of table b is g^(v * 256^b): after each table, base^255
  // * base gives the base of the next.
  static const auto tables = [] {
    std::vector<std::array<B128, 256>> powers(sizeof(Wide));
    B128 base = from_tower(EXP_FORM_GENERATOR);
    for (auto& table : powers) {
      table[0] = B128::one();
      for (std::size_t i = 1; i < table.size(); ++i) table[i] = table[i - 1] * base;
      base *= table.back();
    }
    return powers;
  }();
  B128 form = B128::one();
  // Multiplies one entry for each byte: x = 258 gives tables[0][2] * tables[1][1] = g^2 * g^256.
  // For x = 0 the loop does not run and the form is one.
  for (std::size_t byte = 0; x != 0; ++byte, x >>= 8) form *= tables[byte][static_cast<std::uint8_t>(x)];
  return form;
}

// What a chain has taken of x by its column k.
Wide chain_prefix(Wide x, std::size_t k) { return x & ((Wide{4} << (2 * k)) - 1); }

// Two limbs, the lower one first. The upper limb is widened before the shift, which would
// otherwise push it out.
std::uint64_t chunk_of(const BigNumber& number, std::size_t j) {
  return number[2 * j] | std::uint64_t{number[2 * j + 1]} << LIMB_BITS;
}

// limbs * chunks + addend by limb position, as one lane computes it.
struct LongProduct {
  BigNumber limbs;
  BigNumber chunks;
  std::array<std::array<Wide, 2 * LIMBS>, BLOCK_ROWS> sums{};  // after the chunks 0 .. j, with no carry and no addend
  std::array<std::uint32_t, 2 * LIMBS> digits{};
  std::array<Wide, 2 * LIMBS + 1> carries{};  // into each position

  LongProduct(const BigNumber& x, const BigNumber& y, const BigNumber& addend) : limbs(x), chunks(y) {
    // Chunk j is worth two limbs for each step of j, so its product with limb i lands on position
    // 2 j + i. Each row starts from a copy of the sums before it, because the witness shows every
    // partial state.
    for (std::size_t j = 0; j < BLOCK_ROWS; ++j) {
      if (j != 0) sums[j] = sums[j - 1];
      for (std::size_t i = 0; i < LIMBS; ++i) sums[j][2 * j + i] += Wide{chunk_of(chunks, j)} * limbs[i];
    }
    for (std::size_t p = 0; p < 2 * LIMBS; ++p) {
      // Only here are the sums brought down to one limb for each position. A sum is far wider than
      // a limb, so the carry is a wide number and not a single bit. The addend reaches only the
      // lower half.
      const Wide total = sums.back()[p] + carries[p] + (p < LIMBS ? addend[p] : 0);
      digits[p] = static_cast<std::uint32_t>(total);
      carries[p + 1] = total >> LIMB_BITS;
    }
  }
};

// A block's two products.
struct BlockProducts {
  LongProduct mul;
  LongProduct quot;

  // The two lanes compute the two sides of multiplicand * multiplier = quotient * modulus +
  // result. For a true block their digits are therefore equal.
  BlockProducts(const ModexpBlock& block, const BigNumber& modulus)
      : mul(block.multiplicand, block.multiplier, {}), quot(modulus, block.quotient, block.result) {}
};

// By virtual column, the physical column that it reads.
std::vector<std::size_t> physical_columns(const VirtualExpander& expander) {
  std::vector<std::size_t> physical;
  for (const ExpansionEntry& entry : expander.entry_list()) {
    // An entry whose physical columns stand for 32 virtual ones each repeats every physical index
    // 32 times, so that any bit of a word leads to the word's column.
    const std::size_t per_column = entry.virtual_count() / entry.count;
    for (std::size_t i = 0; i < entry.count; ++i) physical.insert(physical.end(), per_column, entry.phy_col_start + i);
  }
  return physical;
}

class WitnessWriter {
 public:
  explicit WitnessWriter(const ChipletDef& chiplet)
      : witness_(pinned_witness(chiplet, ROWS)), physical_(physical_columns(chiplet.virtual_expander.value())) {}

  void write_block(std::size_t index, const BigNumber& modulus, const BigNumber& base, const ModexpBlock& block,
                   const ModexpBlock& block_before) {
    const BlockProducts now(block, modulus);
    const BlockProducts before(block_before, modulus);
    // modulus - result - 1, which exists as a nonnegative number only if the result is below the
    // modulus.
    const BigNumber slack = difference(difference(modulus, block.result), {1});
    // Supplies the 1 in result + slack + 1 = modulus. With modulus 10 and result 3 the slack is 6,
    // and 1 + 3 + 6 = 10. The carry runs on through all rows of the block.
    std::uint64_t slack_carry = 1;
    // `j_` and `row_` are members that the writers below read, so both must be set before any of
    // them is called.
    for (j_ = 0; j_ < BLOCK_ROWS; ++j_) {
      row_ = index * BLOCK_ROWS + j_;
      set_limbs(c_.base, base);
      set_limbs(c_.multiplier, block.multiplier);
      set_limbs(c_.multiplicand_limbs, block.multiplicand);
      set_limbs(c_.modulus_limbs, modulus);
      set_limbs(c_.result, block.result);
      set_limbs(c_.slack, slack);
      write_window({&block.result, &slack, &modulus});
      for (std::size_t i = 0; i < 2; ++i) {
        // The carry is stored before the limb is added: `carry_in` enters the row's even limb, and
        // `carry_mid` its odd one.
        set_word(i == 0 ? c_.carry_in : c_.carry_mid, slack_carry);
        slack_carry = (slack_carry + block.result[2 * j_ + i] + slack[2 * j_ + i]) >> LIMB_BITS;
      }
      write_partial_products(c_.mul, now.mul, before.mul);
      write_partial_products(c_.quot, now.quot, before.quot);
      // Both lanes keep their upper carry bits in this one word, so they are joined before it is
      // written; two separate writes would lose the first.
      set_word(c_.carry_hi.virtual_start,
               write_carries(c_.mul, now.mul, before.mul) | write_carries(c_.quot, now.quot, before.quot));
      // The digit columns are shared by the lanes and are filled from the `mul` product alone. If
      // a test passes a block whose equation is false, the `quot` carries belong to other digits.
      write_digits(now.mul, before.mul);
    }
  }

  TableWitness finish() && { return std::move(witness_); }

 private:
  // The column is the word's own, or one of its bits.
  void set_word(std::size_t column, std::uint64_t value) { witness_.set_tower(physical_[column], row_, value); }
  void set_form(std::size_t column, Wide x) { witness_.cells<B128>(physical_[column])[row_] = exp_form(x); }

  void set_limbs(const ColRange& group, const BigNumber& number) {
    for (std::size_t i = 0; i < LIMBS; ++i) set_word(group.at(i), number[i]);
  }

  void set_chain(const ColRange& chain, Wide x, Wide factor = 1) {
    // Column k covers the lowest 2 k + 2 bits of x. For x = 13, binary 1101, the first two columns
    // hold g^1 and g^13, or those exponents times the factor.
    for (std::size_t k = 0; k < chain.len; ++k) set_form(chain.at(k), factor * chain_prefix(x, k));
  }

  // The limb position of one of the row's digits.
  std::size_t position(std::size_t digit) const { return digit / 2 * LIMBS + 2 * j_ + digit % 2; }

  void write_window(const std::array<const BigNumber*, 3>& numbers) {
    for (std::size_t w = 0; w < WINDOW_WORDS; ++w) {
      // Words 0 and 1 are limbs of the result, 2 and 3 of the slack, 4 and 5 of the modulus, in
      // the order of the caller's array.
      const std::uint32_t limb = (*numbers[w / 2])[2 * j_ + w % 2];
      set_word(c_.window_limbs.at(w), limb);
      set_chain(c_.window_pow[w], limb);
    }
  }

  void write_partial_products(const ModexpLane& lane, const LongProduct& now, const LongProduct& before) {
    const std::uint64_t chunk = chunk_of(now.chunks, j_);
    set_word(lane.chunk_bits.start, chunk);
    set_chain(lane.pow, chunk);
    // g^chunk squared m + 1 times. The chunk is widened first, as its top bits would be shifted
    // out of 64 bits.
    for (std::size_t m = 0; m < lane.sq.len; ++m) set_form(lane.sq.at(m), Wide{chunk} << (m + 1));
    for (std::size_t i = 0; i < LIMBS; ++i) {
      // Each limb has a chain of its own, one column for two bits, scaled by the chunk. Its last
      // column is g^(chunk * limb), the partial product.
      set_chain({lane.pp.at(i * LIMB_BITS / 2), LIMB_BITS / 2}, now.limbs[i], chunk);
      // Column i stands for position 2 j + i, so the same position is found two columns lower on
      // the next row.
      set_form(lane.acc.at(i), now.sums[j_][2 * j_ + i]);
      // The upper half of the product before, moving down two positions a row. Past the last
      // position the exponent is 0 and the cell is one.
      set_form(lane.high.at(i), 2 * j_ + i < LIMBS ? before.sums.back()[LIMBS + 2 * j_ + i] : 0);
    }
  }

  // Returns the lane's bits of `carry_hi`.
  std::uint64_t write_carries(const ModexpLane& lane, const LongProduct& now, const LongProduct& before) {
    // Digits 0 and 1 are in the lower half of this block's product, digits 2 and 3 in the upper
    // half of the one before. With 64 limbs, row 3 has positions 6, 7, 70 and 71.
    set_form(lane.low_carry_in, now.carries[position(0)]);
    set_form(lane.high_carry_in, before.carries[position(2)]);
    std::uint64_t high_bits = 0;
    for (std::size_t digit = 0; digit < DIGITS; ++digit) {
      const Wide carry = (digit < 2 ? now : before).carries[position(digit) + 1];
      const std::size_t index = lane.carry_index[digit];
      set_word(c_.carry_lo.bits(index).start, static_cast<std::uint64_t>(carry));
      // The part above `CARRY_LO_BITS` goes to the slot of this carry's index, so the indices of
      // the two lanes must not overlap.
      high_bits |= static_cast<std::uint64_t>(carry >> CARRY_LO_BITS) << (index * CARRY_HI_BITS);
      set_chain(c_.carry_pow[index], carry);
      set_form(lane.carry_out[digit], carry);
      const ColRange& shifts = c_.carry_shift[index];
      // The carry times 4, 16, 64 and so on, in the exponent.
      for (std::size_t m = 0; m < shifts.len; ++m) set_form(shifts.at(m), carry << (2 * m + 2));
    }
    return high_bits;
  }

  void write_digits(const LongProduct& now, const LongProduct& before) {
    for (std::size_t digit = 0; digit < DIGITS; ++digit) {
      // The same split as for the carries: the first two digits are this block's, the others
      // complete the block before.
      const std::uint32_t value = (digit < 2 ? now : before).digits[position(digit)];
      set_word(c_.digit_words.bits(digit).start, value);
      set_chain(c_.digit_pow[digit], value);
    }
  }

  const ModexpColumns& c_ = modexp_columns();
  TableWitness witness_;
  std::vector<std::size_t> physical_;
  std::size_t row_ = 0;
  std::size_t j_ = 0;  // the row's place in its block
};

}  // namespace

ModexpClaim known_modexp_claim() {
  return {.modulus = big_number(KNOWN_MODULUS), .base = big_number(KNOWN_BASE), .result = big_number(KNOWN_RESULT)};
}

ModexpBlocks modexp_blocks(const BigNumber& modulus, const BigNumber& base) {
  ModexpBlocks blocks;
  for (std::size_t k = 0; k < BLOCKS; ++k) {
    const BigNumber& b = k == 0 ? base : blocks[k - 1].result;
    // Each block squares the result before it, giving base^2, base^4 and so on, except
    // `RESULT_BLOCK`, which multiplies by the base once more.
    const BigNumber& a = k == RESULT_BLOCK ? base : b;
    const BigDivision division = divide_product(a, b, modulus);
    blocks[k] = {.multiplicand = a, .multiplier = b, .quotient = division.quotient, .result = division.remainder};
  }
  return blocks;
}

TableWitness modexp_witness(const BigNumber& modulus, const BigNumber& base, const ModexpBlocks& blocks) {
  WitnessWriter writer(modexp_chiplet_definition().value());
  for (std::size_t k = 0; k < BLOCKS; ++k) {
    // For k = 0 the index wraps to the last block, whose upper half is finished in the first
    // block's rows.
    writer.write_block(k, modulus, base, blocks[k], blocks[(k + BLOCKS - 1) % BLOCKS]);
  }
  return std::move(writer).finish();
}

Statement modexp_statement(const ModexpClaim& claim) {
  Request request;
  // The limbs go in the order of the main table's columns. The claimed result enters only here,
  // while the witness is computed from the modulus and the base, so a false claim asks for a
  // result that the chiplet does not hold.
  for (const BigNumber& number : {claim.modulus, claim.base, claim.result}) {
    request.insert(request.end(), number.begin(), number.end());
  }
  return request_statement(modexp_chiplet_definition().value(),
                           modexp_witness(claim.modulus, claim.base, modexp_blocks(claim.modulus, claim.base)),
                           {&request, 1});
}

}  // namespace zorvek::test
