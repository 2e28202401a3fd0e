// What a committed polynomial is made of. A set stands for a vector W of 2^(log_rows + log_sources) lane words, W[p]
// being row p mod 2^log_rows of source p >> log_rows, and zero past the last source. W is never stored: readers compute
// the words that they ask for. A set is read-only, so any number of threads may read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/secret.h"
#include "encoding/column_packing.h"
#include "encoding/keystream.h"
#include "field/b128.h"
#include "field/b256.h"
#include "field/column_type.h"
#include "poly/column_trace.h"

namespace zorvek {

// Calls the template lambda `body` with the word type of the lane: [&]<class Lane>() { ... }.
template <class Body>
decltype(auto) with_lane_type(LaneKind lane, Body&& body) {
  if (lane == LaneKind::B32) return body.template operator()<B32>();
  if (lane == LaneKind::B64) return body.template operator()<B64>();
  return body.template operator()<B128>();
}

// Columns and slices are borrowed.
struct ColumnSource {
  struct Zero {};
  struct Generated {  // from the set's keystream
    std::uint64_t nonce = 0;
  };
  struct Stored {  // embedded into the lane field
    ColumnBuffer column;
  };
  struct Slice {
    std::span<const B128> values;
  };
  struct BitSelection {  // the sum of its entries
    std::vector<PlacedColumn> entries;
  };

  std::variant<Zero, Generated, Stored, Slice, BitSelection> value;
};

class ColumnSourceSet {
 public:
  // Refuses more than 2^log_sources sources ("ms01") and a source that does not fit the lane ("ms03"), so no read of
  // the set can fail.
  static Result<ColumnSourceSet> create(LaneKind lane_kind, std::size_t log_rows, std::size_t log_sources,
                                        const Seed& seed, std::vector<ColumnSource> sources);

  LaneKind lane_kind() const { return lane_kind_; }
  std::size_t log_rows() const { return log_rows_; }
  std::size_t log_sources() const { return log_sources_; }
  std::size_t num_vars() const { return log_rows_ + log_sources_; }
  std::span<const ColumnSource> sources() const { return sources_; }

  // The source is `Zero` or past the list, so there is no need to read it.
  bool is_zero(std::size_t source) const {
    return source >= sources_.size() || std::holds_alternative<ColumnSource::Zero>(sources_[source].value);
  }

  // W is zero from this position on.
  std::size_t live_words() const { return sources_.size() << log_rows_; }

  // Rows first_row, first_row + 1, ... of one source, lifted to B128. A call is worth its set-up from a few hundred
  // rows on.
  void read_b128(std::size_t source, std::size_t first_row, std::span<B128> out) const;

  // W[position], W[position + 1], ... across sources. Word is the set's lane, or B128 for the lifted values.
  template <class Word>
  void fill_words(std::size_t position, std::span<Word> out) const;

  // The sum of W[p] weights[p], in parallel. There is one weight for each word (else "fo10").
  Result<B256> inner_product(std::span<const B256> weights) const;

 private:
  ColumnSourceSet(LaneKind lane_kind, std::size_t log_rows, std::size_t log_sources, const Seed& seed,
                  std::vector<ColumnSource> sources);

  template <class Word>
  void read_source(std::size_t source, std::size_t first_row, std::span<Word> out) const;

  Aes128KeySchedule schedule_;
  std::size_t log_rows_;
  std::size_t log_sources_;
  std::vector<ColumnSource> sources_;
  LaneKind lane_kind_;
};

// The first rows of the generated column `nonce` in a set of this seed and lane, lifted to B128. Runs in parallel.
void generate_mask_values(const Seed& seed, LaneKind lane_kind, std::uint64_t nonce, std::span<B128> out);

}  // namespace zorvek
