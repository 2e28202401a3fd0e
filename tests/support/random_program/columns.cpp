/*
 * Fills a table draft with random columns whose cells are known as they are added. add_columns
 * takes a few steps: a step adds a run of new columns, reads physical columns again, or draws a
 * fixed shape and pins a column to it. A pinned column gets its cells from shape_cells, and place
 * picks a storage for them and returns the virtual column that reads them. Splitting into bits and
 * reuse need a table with an expander.
 */
#include <algorithm>

#include "support/random_program/choices.h"

namespace zorvek::test::random_program {
namespace {

// Somewhere in the rows [begin, end), which must not be empty.
Segment some_segment(Choices& choose, ColumnType type, std::size_t begin, std::size_t end, std::size_t min_count) {
  const std::size_t origin = choose.one_in(2) ? begin : choose.between(begin, end - 1);
  const std::size_t stride = choose.between(1, std::min<std::size_t>(end - origin, choose.one_in(4) ? 200 : 9));
  // The stride is no larger than the rows from origin to end, so one repetition fits and a
  // min_count of 1 can be met. With end 16, origin 5 and stride 4, two repetitions fill rows 5 to
  // 12.
  const std::size_t most = (end - origin) / stride;
  const std::size_t count = choose.one_in(3) ? most : choose.between(min_count, most);
  return {some_cells(choose, type, stride), stride, count, origin};
}

ExpansionKind whole_kind(Choices& choose, ColumnType type) {
  return type == ColumnType::Bit && choose.one_in(2) ? ExpansionKind::ControlBits : ExpansionKind::PassThrough;
}

bool is_word(ColumnType type) { return type != ColumnType::Bit && type != ColumnType::B128; }

void add_run(Choices& choose, TableDraft& table) {
  const ColumnType type = choose.type();
  const bool as_bits = table.has_expander() && is_word(type) && choose.one_in(2);
  const ExpansionKind kind = as_bits ? ExpansionKind::ExpandBits : whole_kind(choose, type);
  const std::size_t most = !choose.one_in(8) ? 3 : type == ColumnType::Bit && table.rows() <= 512 ? 150 : 20;
  for (std::size_t i = choose.between(1, most); i > 0; --i)
    table.add(kind, type, some_cells(choose, type, table.rows()));
}

void add_reuse(Choices& choose, TableDraft& table) {
  // A copy, because reuse appends to the entries. The table must have one already. With count 5
  // and skipped 2, one to three columns are read, from the third on.
  const ExpansionEntry entry = table.entries()[choose.below(table.entries().size())];
  const std::size_t skipped = choose.below(entry.count);
  const bool as_bits = is_word(entry.storage) && choose.one_in(2);
  table.reuse(as_bits ? ExpansionKind::ReuseExpandBits : ExpansionKind::ReusePassThrough, entry.phy_col_start + skipped,
              choose.between(1, entry.count - skipped));
}

}  // namespace

Cells some_cells(Choices& choose, ColumnType type, std::size_t rows) {
  Cells cells = random_cells(choose.random, type, rows);
  // Patterns 0 to 11 leave the cells random, and 15 clears about seven in eight. Zero and one fit
  // every column type.
  const std::size_t pattern = choose.below(16);
  for (TowerB256& cell : cells) {
    if (pattern == 12) cell = cells[0];
    if (pattern == 13) cell = TowerB256::one();
    if (pattern == 14 || (pattern == 15 && choose.random.below(8) != 0)) cell = TowerB256::zero();
  }
  return cells;
}

FixedShape listed_shape(Choices& choose, const Cells& cells, bool sparse) {
  if (!sparse) return DenseShape{cells};
  SparseShape shape;
  for (std::size_t row = 0; row < cells.size(); ++row) {
    // An unlisted row reads as zero, so nonzero cells must be listed. No row is listed twice, so
    // order does not matter.
    if (!cells[row].is_zero() || choose.random.below(16) == 0) shape.entries.push_back({row, cells[row]});
  }
  choose.shuffle(shape.entries);
  return shape;
}

FixedShape some_shape(Choices& choose, FixedShapeKind kind, ColumnType type, std::size_t rows) {
  switch (kind) {
    case FixedShapeKind::FirstRow:
      return FirstRowShape{};
    case FixedShapeKind::LastRow:
      return LastRowShape{};
    case FixedShapeKind::Custom: {
      CustomShape custom{choose.random.bytes(log2_exact(rows))};
      for (std::uint8_t& bit : custom.custom_bits) bit %= 2;
      return custom;
    }
    case FixedShapeKind::Periodic: {
      const std::size_t period = pow2(choose.between(0, log2_exact(rows)));
      return PeriodicShape{some_cells(choose, type, period), period};
    }
    case FixedShapeKind::Sparse:
    case FixedShapeKind::Dense:
      return listed_shape(choose, some_cells(choose, type, rows), kind == FixedShapeKind::Sparse);
    case FixedShapeKind::Cadence:
      return some_segment(choose, type, 0, rows, 0);
    case FixedShapeKind::Segments:
      break;
  }
  SegmentsShape shape;
  // The rows left are split among the segments left, so segments rise and do not overlap. Of 16
  // rows, the first of 3 segments gets rows 0 to 5; if it ends after row 4, the second gets rows 5
  // to 10.
  for (std::size_t begin = 0, left = choose.between(1, 4); left > 0 && begin < rows; --left) {
    const Segment& segment =
        shape.segments.emplace_back(some_segment(choose, type, begin, begin + div_ceil(rows - begin, left), 1));
    begin = segment.origin + segment.stride * segment.count;
  }
  return shape;
}

std::size_t place(Choices& choose, TableDraft& table, const Cells& cells, ColumnType widest) {
  const ColumnType narrowest = narrowest_type(cells);
  const ColumnType type = choose.one_in(4) ? choose.type(narrowest, widest) : narrowest;
  if (table.has_expander() && type == ColumnType::Bit && choose.one_in(3)) {
    const ColumnType storage = choose.type(ColumnType::B8, ColumnType::B64);
    const std::size_t bit = choose.below(column_type_bits(storage));
    Cells words = some_cells(choose, storage, table.rows());
    for (std::size_t row = 0; row < words.size(); ++row) {
      // Adding the unit flips this one bit, so the random word takes the wanted bit and keeps its
      // others.
      if (words[row].bit(bit) != cells[row].is_one()) words[row] += TowerB256::unit(bit);
    }
    // The column returned by add reads bit 0, and the other bits follow in order.
    return table.add(ExpansionKind::ExpandBits, storage, words, !choose.one_in(4)) + bit;
  }
  if (table.has_expander() && is_word(type) && choose.one_in(4)) {
    return table.reuse(ExpansionKind::ReusePassThrough, table.physical(table.bits(type, cells)));
  }
  const ExpansionKind kind = whole_kind(choose, type);
  return table.add(kind, type, cells, !choose.one_in(4));
}

std::size_t place_pinned(Choices& choose, TableDraft& table, const FixedShape& shape, ColumnType widest) {
  const std::size_t column = place(choose, table, shape_cells(shape, table.rows()), widest);
  table.def.fixed_columns.push_back({shape, column});
  return column;
}

void add_columns(Choices& choose, TableDraft& table) {
  for (std::size_t left = choose.between(1, 6); left > 0; --left) {
    const std::size_t step = choose.below(4);
    if (step == 2 && table.has_expander() && table.width() != 0) {
      add_reuse(choose, table);
    } else if (step == 3) {
      // The variant's index serves as the kind, so the enumerators must number the same shapes
      // from 0.
      const auto kind = static_cast<FixedShapeKind>(choose.below(std::variant_size_v<FixedShape>));
      const ColumnType type = choose.type();
      FixedShape shape = some_shape(choose, kind, type, table.rows());
      // The values of a segment that is never repeated must fit the column too.
      if (auto* cadence = std::get_if<CadenceShape>(&shape); cadence != nullptr && cadence->count == 0) {
        // With count 0 the shape's cells are all zero, so place may pick a Bit column whatever
        // type was drawn.
        cadence->values = random_cells(choose.random, ColumnType::Bit, cadence->stride);
      }
      place_pinned(choose, table, shape);
    } else {
      add_run(choose, table);
    }
  }
}

}  // namespace zorvek::test::random_program
