// The helper columns, their claims and their terms in the zerocheck, against the fractions computed row by row.
#include "claims/logup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>

#include "base/overloaded.h"
#include "claims/logup/clock_columns.h"
#include "platform/worker_pool.h"
#include "poly/eq_table.h"
#include "program/logup_units.h"
#include "support/dense_sources.h"

namespace zorvek {
namespace {

// Reads the integer's bits as tower coordinates and converts the result to the basis in which the
// expected values are computed.
B256 tower_integer(std::uint64_t value) { return from_tower(TowerB256::from_integer(value)); }

// start is the rank of the first selected row; later selected rows count up from it.
RankClock rank_clock(RowSet rows, std::uint64_t start, std::size_t num_vars) {
  return {std::make_shared<const RowSet>(std::move(rows)), start, num_vars};
}

// Endpoints with every kind of key element, selector and bus, over random columns of every kind.
class BusExample {
 public:
  // The failure cases refer to endpoints by position: 2 is the second "b" below, 4 is "o" and 5 is
  // "m". The sparse column must also stay the last one. Reordering the additions would change what
  // those cases test.
  BusExample(std::size_t num_vars, std::size_t m)
      : random(num_vars), num_vars_(num_vars), m_(m), make_(num_vars, random) {
    columns = make_.one_of_each_kind();
    ColumnsKey every_kind;
    // The key takes the columns present so far, which makes it a wide key. The four columns added
    // next are not part of it.
    for (std::size_t column = 0; column < columns.size(); ++column) every_kind.column_indices.push_back(column);
    const std::size_t bit = add_column(PolyVariant::Column{make_.cells(ColumnType::Bit)});
    const std::size_t word_bit = add_column(PolyVariant::WordBit{make_.cells(ColumnType::B16), 9});
    const std::size_t byte = add_column(PolyVariant::Column{make_.cells(ColumnType::B8)});
    std::vector<B256> only_last(rows(), B256::zero());  // whole chunks without a selected row
    only_last.back() = random.b256();
    const std::size_t sparse = add_column(make_.b256_column(only_last));

    add("a", {.sources = {{every_kind}}});
    add("l", {.selector = byte, .sources = {{ColumnKey{2}}}, .kind = BusKind::Lookup});
    add("b", {.selector = bit,
              .recv_selector = word_bit,
              .sources = {{RowIndexLeBytesKey{1}}, {ConstantKey{5, 7}}, {PhaseColumnKey{bit}}, {RowIndexByteKey{1}}}});
    add("a", {.selector = sparse, .sources = {{ConstantKey{1, 2}}}});
    add("o", {.selector = word_bit, .sources = {{ColumnKey{word_bit}}, {EmitRankKey{}}, {RowIndexLeBytesKey{8}}}});
    // Replaces the empty clock that the add just above pushed, so it must follow that call
    // directly. The clock selects rows 0, 3, 6 and so on: 32 rows give 11 of them, the last being
    // row 30. rank_label must agree with this stride and start.
    clocks.back() = rank_clock({{.ones = {0}, .stride = 3, .count = div_ceil(rows(), 3)}}, 1000, num_vars);
    add("m", {.sources = {{RowIndexByteKey{8}}, {ColumnKey{0}}}, .kind = BusKind::Lookup});
    add("l", {.selector = sparse, .sources = {{RowIndexByteKey{0}}}, .kind = BusKind::Lookup});
    add("c", {.selector = sparse});
    // The point has two coordinates more than the table has variables. The rows of this table then
    // count as the first rows of the taller one, with the extra index bits zero.
    challenges.lookup_points["l"] = random.vector<TowerB256>(num_vars + 2);  // a taller table is on this bus
    challenges.lookup_points["m"] = random.vector<TowerB256>(num_vars);
  }

  std::size_t rows() const { return pow2(num_vars_); }
  BusTable table() const { return {endpoints, columns, clocks, num_vars_, m_}; }
  std::vector<LogupUnit> units() const { return table_units(endpoints, m_); }

  // A row that sends adds its selector and a row that receives subtracts it, which is the same
  // operation in this field. A row that does both cancels to zero. Without a selector the row
  // sends with weight one.
  B256 numerator(std::size_t endpoint, std::size_t row) const {
    const PermutationCheckSpec& spec = endpoints[endpoint].spec;
    const B256 send = spec.selector ? columns[*spec.selector].value_at(row) : B256::one();
    return spec.recv_selector ? send + columns[*spec.recv_selector].value_at(row) : send;
  }

  B256 denominator(std::size_t endpoint, std::size_t row) const {
    const auto& [bus_id, spec] = endpoints[endpoint];
    std::vector<B256> key;
    for (const Source& source : spec.sources) {
      // Keys made of columns are complete after this loop, so the catch-all case of the visit adds
      // nothing for them.
      for (const std::size_t column : source.columns()) key.push_back(columns[column].value_at(row));
      std::visit(Overloaded{[&](const ConstantKey& k) { key.push_back(from_tower(k.value())); },
                            [&](const RowIndexLeBytesKey& k) { key.push_back(index_bytes(row, 0, k.byte_count)); },
                            [&](const RowIndexByteKey& k) { key.push_back(index_bytes(row, k.byte_index, 1)); },
                            [&](const EmitRankKey&) { key.push_back(rank_label(row)); }, [](const auto&) {}},
                 source.key);
    }
    // The bus tag is the last key element and keeps equal keys on different permutation buses
    // apart. Lookup endpoints get no tag.
    if (spec.kind == BusKind::Permutation) key.push_back(from_tower(std::bit_cast<TowerB256>(bus_tag_hash(bus_id))));
    B256 sum = B256::zero();
    // Horner's rule from the last element down: for a key k0, k1, k2 the result is gamma + k0 +
    // beta k1 + beta² k2. The condition tests j before it is lowered, so the unsigned counter
    // stops after 0.
    for (std::size_t j = key.size(); j-- > 0;) sum = sum * challenges.beta + key[j];
    return challenges.gamma + sum;
  }

  B256 claim_weight(const LogupUnit& unit, std::size_t row) const {
    // The claim of a permutation unit is a plain sum over the rows. That of a lookup unit is
    // weighted by the equality polynomial at its bus's point.
    if (!unit.lookup) return B256::one();
    return eq_at_row(from_tower(challenges.lookup_points.at(endpoints[unit.first].bus_id)), row);
  }

  B256 helper(const LogupTableData& data, std::size_t unit, std::size_t row) const {
    // A 256-bit helper is stored as two planes, low half first. With 32 rows, unit 1 has its low
    // halves from cell 64 and its high halves from cell 96.
    return {data.planes[2 * unit * rows() + row], data.planes[(2 * unit + 1) * rows() + row]};
  }

  // Declared first because the challenges and the column maker below draw from it during
  // construction.
  test::Random random;
  BusChallenges challenges{random.b256(), random.b256(), {}};
  std::vector<PolyVariant> columns;
  std::vector<PermutationCheck> endpoints;
  RankClocks clocks;

 private:
  static B256 index_bytes(std::uint64_t row, std::uint64_t first, std::uint64_t count) {
    std::uint64_t value = 0;
    // Takes bytes in little-endian order: for row 0x1234, one byte from byte 1 gives 0x12. Bytes
    // past the eighth read as zero, and the bound also avoids a shift by 64 bits or more, which
    // C++ leaves undefined.
    for (std::uint64_t i = 0; i < count && first + i < 8; ++i) value |= ((row >> (8 * (first + i))) & 0xFF) << (8 * i);
    return tower_integer(value);
  }

  static B256 rank_label(std::size_t row) {
    // Selected rows hold the generator raised to their rank: row 6 has rank 1002. The others hold
    // zero, which is no power of the generator.
    return row % 3 == 0 ? B256(pow(from_tower(RANK_GENERATOR), 1000 + row / 3)) : B256::zero();
  }

  std::size_t add_column(PolyVariant column) {
    columns.push_back(std::move(column));
    return columns.size() - 1;
  }

  void add(std::string bus_id, PermutationCheckSpec spec) {
    endpoints.push_back({std::move(bus_id), std::move(spec)});
    // Clocks are matched to endpoints by position, so each endpoint gets an entry, empty unless it
    // emits ranks.
    clocks.emplace_back();
  }

  std::size_t num_vars_;
  std::size_t m_;
  test::RandomSources make_;
};

TEST(LogupHelpers, AreTheSumsOfTheFractionsAndGiveTheClaims) {
  WorkerPool workers(3);
  // The columns are variables, m and the expected number of units. At m = 3 each of the eight
  // endpoints is a unit of its own. At m = 4 there are six units, so two of them hold a pair.
  const std::array<std::size_t, 3> cases[] = {{0, 3, 8}, {0, 4, 6}, {5, 3, 8}, {11, 3, 8}, {12, 4, 6}};
  for (const auto& [num_vars, m, unit_count] : cases) {
    const BusExample example(num_vars, m);
    const LogupTableData data =
        workers.run([&] { return logup_helper_columns(example.table(), example.challenges, {}).value(); });
    const std::vector<LogupUnit> units = example.units();
    ASSERT_EQ(data.claims.size(), unit_count);
    for (std::size_t u = 0; u < units.size(); ++u) {
      B256 claim = B256::zero();
      for (std::size_t row = 0; row < example.rows(); ++row) {
        const auto fraction = [&](std::size_t e) {
          return example.numerator(e, row) * inverse(example.denominator(e, row));
        };
        // The expected helper is one fraction, or the sum of two, computed with a separate
        // inversion for each denominator.
        const B256 h = fraction(units[u].first) + (units[u].second ? fraction(*units[u].second) : B256::zero());
        ASSERT_EQ(example.helper(data, u, row), h) << num_vars << " variables, unit " << u << ", row " << row;
        claim += example.claim_weight(units[u], row) * h;
      }
      EXPECT_EQ(data.claims[u], claim) << num_vars << " variables, unit " << u;
    }
  }
}

// The planes are random: with the true ones every constraint is zero, whatever its weight.
TEST(LogupTerms, WeighConstraintsByEvenAndClaimsByOddPowers) {
  for (const std::size_t m : {3, 4}) {
    BusExample example(9, m);
    const std::vector<LogupUnit> units = example.units();
    LogupTableData data{.planes = Buffer<B128>(2 * units.size() * example.rows())};
    for (B128& cell : data.planes) cell = example.random.b128();
    const std::vector<B256> point = example.random.vector<B256>(9);
    const B256 d = example.random.b256();
    const B256 alpha = example.random.b256();

    LoweredConstraints lowered(point);
    const LogupTerms terms = prove_logup(lowered, example.table(), data, example.challenges, d, alpha).value();
    // The equality factor, the helper and one denominator make degree 3, and a second denominator
    // makes it 4, so m is also the degree that a unit may reach.
    EXPECT_EQ(lowered.degree(), m);
    EXPECT_LE(lowered.terms.size(), 5 * example.endpoints.size()) << "a key is one factor, however wide";

    const test::DenseSources dense(lowered.sources, 9);
    for (std::size_t row = 0; row < example.rows(); ++row) {
      B256 expected = B256::zero();
      for (std::size_t u = 0; u < units.size(); ++u) {
        const B256 h = example.helper(data, u, row);
        const B256 d1 = example.denominator(units[u].first, row);
        B256 constraint = h * d1 + example.numerator(units[u].first, row);
        if (const auto second = units[u].second) {
          // Clears both denominators: (h d1 + n1) d2 + n2 d1 is zero exactly when h = n1 / d1 + n2
          // / d2, as long as neither denominator is zero.
          constraint = constraint * example.denominator(*second, row) + example.numerator(*second, row) * d1;
        }
        const B256 claim = example.claim_weight(units[u], row) * h;
        // Unit u uses alpha^(2u) for its constraint and alpha^(2u + 1) for its claim, so unit 1
        // has alpha² and alpha³. The equality weight applies to the constraint alone; the claim
        // carries its own row weight.
        expected += d * pow(alpha, 2 * u) * (eq_at_row(point, row) * constraint + alpha * claim);
        // plane_sources must point at the unit's low half and then its high half, in the same
        // order as the planes.
        ASSERT_EQ(dense.rows[row][terms.plane_sources.at(2 * u)], B256(h.lo));
        ASSERT_EQ(dense.rows[row][terms.plane_sources.at(2 * u + 1)], B256(h.hi));
      }
      ASSERT_EQ(composite_value(lowered.terms, dense.rows[row]), expected) << "m " << m << ", row " << row;
    }
  }
}

TEST(LogupTerms, SumToTheWeightedClaims) {
  BusExample example(4, 4);
  const LogupTableData data = logup_helper_columns(example.table(), example.challenges, {}).value();
  const B256 d = example.random.b256();
  const B256 alpha = example.random.b256();
  LoweredConstraints lowered(example.random.vector<B256>(4));
  const LogupTerms terms = prove_logup(lowered, example.table(), data, example.challenges, d, alpha).value();
  // With honest helpers the constraints vanish on each row, so the sum over the rows keeps just
  // the claim terms. That is what logup_claimed_sum derives from the claims.
  EXPECT_EQ(test::DenseSources(lowered.sources, 4).folded_sum(lowered.terms, std::array{B256::one()}),
            logup_claimed_sum(data.claims, d, alpha));
}

TEST(LogupHelpers, Failures) {
  using Fault = void (*)(BusExample&);
  constexpr auto NO_CLOCK = "Protocol error (emit_rank): ordered bus spec has no rank clock";
  constexpr auto ZERO = "Protocol error (LogUp): denominator (gamma + key) evaluated to zero";
  constexpr auto SELECTOR = "Protocol error (LogUp): selector column resolved to an unsupported PolyVariant";
  // Endpoint 4 is the one that emits ranks. Adding a row's denominator to gamma makes that same
  // denominator zero, because equal terms cancel in this field. The last column is the sparse
  // selector, which the last two cases replace by kinds that cannot serve as a selector.
  const std::pair<Fault, const char*> cases[] = {
      {[](BusExample& e) { e.clocks[4].reset(); }, NO_CLOCK},
      {[](BusExample& e) { e.clocks.clear(); }, NO_CLOCK},
      {[](BusExample& e) { e.clocks[4]->num_vars = 4; },
       "Protocol error (emit_rank): clock buffer length differs from the table height"},
      {[](BusExample& e) { e.challenges.lookup_points.erase("m"); },
       "Protocol error (LogUp): lookup bus spec missing r_bus point"},
      {[](BusExample& e) { e.challenges.lookup_points["m"].pop_back(); },
       "Protocol error (LogUp): r_bus shorter than table num_vars"},
      {[](BusExample& e) { e.challenges.gamma += e.denominator(5, 3); }, ZERO},
      {[](BusExample& e) { e.challenges.gamma += e.denominator(2, 3); }, ZERO},  // the second of a pair
      {[](BusExample& e) { e.columns.back() = PolyVariant::row_indicator(0, 3); }, SELECTOR},
      {[](BusExample& e) { e.columns.back() = *e.columns.back().next_row_image(); }, SELECTOR},
  };
  for (const auto& [fault, message] : cases) {
    // Each fault gets a fresh example, so faults do not add up.
    BusExample example(3, 4);
    fault(example);
    const auto result = logup_helper_columns(example.table(), example.challenges, {});
    EXPECT_EQ(result ? "" : result.error().text(), message);
  }

  const BusExample example(3, 4);
  const std::atomic<std::uint8_t> requested = 1;
  EXPECT_TRUE(
      is_cancellation(logup_helper_columns(example.table(), example.challenges, CancelFlag(&requested)).error()));
  LoweredConstraints lowered(std::vector<B256>(3));
  // The table data is empty here, so there are no planes for the units to refer to.
  EXPECT_EQ(prove_logup(lowered, example.table(), {}, example.challenges, {}, {}).error().text(),
            "Invariant violation: lu02");
}

TEST(ClockColumns, RanksRunThroughTheSegmentsPeriodByPeriod) {
  const B128 g = from_tower(RANK_GENERATOR);
  // The two checks together show that the generator is not trivial and that its powers repeat
  // after RANK_ORDER steps.
  EXPECT_EQ(pow(g, RANK_ORDER), B128::one());
  EXPECT_NE(g, B128::one());

  // The first segment selects row 2. The second starts at row 8 and selects places 1 and 3 of each
  // period of four, twice: rows 9, 11, 13 and 15. The ranks run on from one segment to the next.
  const RowSet rows{{.ones = {2}, .stride = 3, .count = 1}, {.ones = {1, 3}, .stride = 4, .count = 2, .origin = 8}};
  const RankClocks clocks{std::nullopt, rank_clock(rows, RANK_ORDER - 6, 4)};
  Buffer<B128> expected(16, B128::zero());
  std::uint64_t rank = RANK_ORDER - 6;
  for (const std::size_t row : {2, 9, 11, 13, 15}) expected[row] = pow(g, rank++);
  // The 1 is the endpoint's position, which selects the second clock. The first entry is empty, so
  // a wrong index would find no clock.
  EXPECT_TRUE(clock_column({EmitRankKey{}}, 1, clocks, 4).value() == expected);
}

TEST(ClockColumns, RowIndicesOfATallTable) {
  const auto column = [](SourceKey key) {
    return WorkerPool(3).run([&] { return clock_column({key}, 0, {}, 17).value(); });
  };
  // 17 variables give 131,072 rows, so an index needs a third byte. At row 65,536 the two low
  // bytes are back to 0 and the third byte is 1.
  const Buffer<B128> two_bytes = column(RowIndexLeBytesKey{2});
  const Buffer<B128> third_byte = column(RowIndexByteKey{2});
  // The odd step samples the tall table at varying low bytes without checking all the rows.
  for (std::size_t row = 0; row < pow2(17); row += 61) {
    ASSERT_EQ(B256(two_bytes[row]), tower_integer(row & 0xFFFF)) << row;
    ASSERT_EQ(B256(third_byte[row]), tower_integer(row >> 16)) << row;
  }
}

}  // namespace
}  // namespace zorvek
