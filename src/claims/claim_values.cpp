#include "claims/claim_values.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "claims/values/point_values.h"
#include "platform/parallel.h"

namespace zorvek {
namespace {

// The stored column of B8 to B64 words that a virtual column reads, whole or one bit of it.
std::optional<ColumnBuffer> word_column(const PolyVariant& column) {
  const auto* bit = column.as<PolyVariant::WordBit>();
  if (bit != nullptr && !bit->next_row) return bit->words;
  const auto* stored = column.as<PolyVariant::Column>();
  if (stored == nullptr || stored->next_row) return std::nullopt;
  if (stored->cells.type == ColumnType::Bit || stored->cells.type == ColumnType::B128) return std::nullopt;
  return stored->cells;
}

// Slots [first, first + count).
struct SlotRun {
  std::size_t first = 0;
  std::size_t count = 0;
};

// Virtual columns that one pass serves: all the readers of a word column, or any other column alone. The readers of a
// word come in runs, as its bits do.
struct ColumnPass {
  std::optional<ColumnBuffer> words;
  std::vector<SlotRun> runs;

  void add(std::size_t slot) {
    if (runs.empty() || runs.back().first + runs.back().count != slot) runs.push_back({slot, 0});
    ++runs.back().count;
  }

  template <class Visit>
  void for_each_slot(const Visit& visit) const {
    for (const SlotRun& run : runs) {
      for (std::size_t slot = run.first; slot < run.first + run.count; ++slot) visit(slot);
    }
  }
};

// The bits of a word follow one another, so a slot that reads the word of the slot before it joins that slot's pass
// without a look-up.
Result<std::vector<ColumnPass>> plan_passes(std::span<const PolyVariant> columns, CancelFlag cancel) {
  std::vector<ColumnPass> passes;
  using WordKey = std::pair<const std::uint8_t*, ColumnType>;
  std::map<WordKey, std::size_t> pass_of_words;
  std::optional<std::pair<WordKey, std::size_t>> last;  // the word of the slot before, and its pass
  for (std::size_t slot = 0; slot < columns.size(); ++slot) {
    ZORVEK_TRY(cancel.poll_at(slot));
    const std::optional<ColumnBuffer> words = word_column(columns[slot]);
    std::size_t pass = passes.size();
    if (words) {
      const WordKey key{words->data, words->type};
      if (!last || last->first != key) last = {key, pass_of_words.try_emplace(key, passes.size()).first->second};
      pass = last->second;
    }
    if (pass == passes.size()) passes.push_back({.words = words});
    passes[pass].add(slot);
  }
  return passes;
}

// The values of every slot, in the order of "claimed_val": the current row of slot s at s, and its next row, if its
// unit is opened there, at total_slots + its rank. Different passes and units fill different slots, so they may run
// side by side.
class SlotValues {
 public:
  SlotValues(const PoolTable& table, const ClaimPointWeights& weights)
      : table_(table), weights_(weights), values_(table.expansion.total_slots + table.expansion.next_row_slots) {}

  void evaluate_columns(const ColumnPass& pass, std::span<const PolyVariant> columns) {
    bool next_row = false;
    pass.for_each_slot([&](std::size_t slot) { next_row = next_row || is_next_row(slot); });
    if (!pass.words) {
      const std::size_t slot = pass.runs[0].first;
      put(slot, weights_.source_pair(columns[slot], next_row));
      return;
    }
    const BitPlaneSums sums = weights_.bit_plane_sums(*pass.words, next_row);
    SecretVector<ValuePair> tower_bits;  // found once, however many entries read the word as bits
    pass.for_each_slot([&](std::size_t slot) {
      const auto* bit = columns[slot].as<PolyVariant::WordBit>();
      if (bit == nullptr) return put(slot, sums.whole());
      for (std::size_t pos = tower_bits.size(); pos < column_type_bits(pass.words->type); ++pos) {
        tower_bits.push_back(sums.tower_bit(pos));
      }
      put(slot, tower_bits.at(bit->pos));
    });
  }

  // A mask, the mask bits or a helper plane. None is a virtual column, so it is read back from its polynomial.
  Result<void> evaluate_extra_unit(std::size_t index, std::span<const ColumnSourceSet> sources,
                                   std::span<const B256> helper_values) {
    const ExpansionTable& expansion = table_.expansion;
    const ExpansionUnit& unit = expansion.units[index];
    const std::optional<PlacedUnit>& place = table_.units[index];
    if (!place || place->shape >= sources.size()) return invariant_violation("lp16");
    const ColumnSourceSet& set = sources[place->shape];

    if (unit.storage == ColumnType::Bit) {
      if (set.lane_kind() != LaneKind::B128) return invariant_violation("lp19");
      const BitPlaneSums sums = weights_.committed_bit_plane_sums(set, place->slot);
      for (std::size_t bit = 0; bit < unit.slots.size(); ++bit) put(unit.slots[bit], sums.tower_bit(bit));
      return {};
    }
    const UnitTarget& target = expansion.unit_targets[index];
    const bool is_plane = target.kind == UnitTargetKind::Helper && target.index >= expansion.helper_mask_count;
    ValuePair pair = weights_.committed_pair(set, place->slot, !is_plane);
    if (is_plane) pair.current = helper_values[target.index - expansion.helper_mask_count];
    put(unit.slots[0], pair);
    return {};
  }

  SecretVector<B256> claimed_values() && { return std::move(values_); }

 private:
  bool is_next_row(std::size_t slot) const { return table_.expansion.slot_next_row[slot].flag; }

  void put(std::size_t slot, const ValuePair& pair) {
    values_[slot] = pair.current;
    const SlotNextRow& next_row = table_.expansion.slot_next_row[slot];
    if (next_row.flag) values_[table_.expansion.total_slots + next_row.index] = pair.next;
  }

  const PoolTable& table_;
  const ClaimPointWeights& weights_;
  SecretVector<B256> values_;
};

}  // namespace

Result<SecretVector<B256>> claim_values(const PoolTable& table, std::span<const ColumnSourceSet> sources,
                                        std::span<const PolyVariant> unit_columns, std::span<const B256> helper_values,
                                        const SkipPointWeights& point, CancelFlag cancel) {
  const ExpansionTable& expansion = table.expansion;
  if (unit_columns.size() != expansion.next_row_mask.size()) return invariant_violation("pe01");
  if (helper_values.size() != expansion.helper_count) return invariant_violation("lp16");

  const std::vector<ColumnPass> passes = ZORVEK_TRY(plan_passes(unit_columns, cancel));
  std::vector<std::size_t> extra_units;
  for (std::size_t unit = 0; unit < expansion.units.size(); ++unit) {
    if (expansion.units[unit].slots.at(0) >= unit_columns.size()) extra_units.push_back(unit);
  }

  const ClaimPointWeights weights = ZORVEK_TRY(ClaimPointWeights::create(point));
  SlotValues values(table, weights);
  ZORVEK_TRY(try_parallel_for_each(extra_units.size() + passes.size(), [&](std::size_t i) -> Result<void> {
    ZORVEK_TRY(cancel.poll());
    if (i < extra_units.size()) return values.evaluate_extra_unit(extra_units[i], sources, helper_values);
    values.evaluate_columns(passes[i - extra_units.size()], unit_columns);
    return {};
  }));
  return std::move(values).claimed_values();
}

}  // namespace zorvek
