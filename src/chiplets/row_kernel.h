// The kernel that every chiplet starts from: `evaluate` runs the chiplet's text (algebra.h) over `FieldAlgebra`.
//
//   struct CounterText {
//     template <RowAlgebra A>
//     void constraints(A& a) const;
//   };
//   std::unique_ptr<InlineKernel> counter_kernel(const KernelBinding& binding) {
//     return bind_kernel<RowKernel<CounterText>>(binding, CounterText{});
//   }
//
// A chiplet with a transform or a skip evaluator derives from `RowKernel`, keeps its constructor's parameters, and
// finds its sources and weights in `roots()`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "chiplets/algebra.h"
#include "chiplets/field_algebra.h"
#include "sumcheck/inline_kernel.h"

namespace zorvek {

// The algebra that computes nothing, and notes which cells a text reads and how many roots it has.
class TextSurvey {
 public:
  struct Value {
    friend Value operator+(Value /*x*/, Value /*y*/) { return {}; }
    friend Value operator*(Value /*x*/, Value /*y*/) { return {}; }
  };
  using Gate = Value;

  Value cell(std::size_t column) { return read(cell_slot(column, false)); }
  Value next(std::size_t column) { return read(cell_slot(column, true)); }
  static Value zero() { return {}; }
  static Value one() { return {}; }
  static Value constant(const Constant& /*c*/) { return {}; }
  static Value scale(Value /*x*/, const Constant& /*c*/) { return {}; }
  static Value sum(std::span<const Value> /*terms*/) { return {}; }
  static Value pack(std::span<const Value> bits);
  void emit(Value /*root*/, std::string_view /*label*/ = {}) { ++roots_; }
  Gate gate(Value selector);
  void emit_when(Gate /*gate*/, Value /*value*/, std::string_view /*label*/ = {}) { ++roots_; }
  void emit_plus_when(Value /*always*/, Gate /*gate*/, Value /*value*/) { ++roots_; }

  // By `cell_slot`: 1 for a cell that was read.
  [[nodiscard]] std::span<const std::uint8_t> reads() const { return reads_; }
  [[nodiscard]] std::size_t roots() const { return roots_; }

 private:
  Value read(std::size_t slot);

  std::vector<std::uint8_t> reads_;
  std::size_t roots_ = 0;
  std::size_t gates_ = 0;
};

static_assert(RowAlgebra<TextSurvey>);

// The roots of a chiplet that are not in its kernel's text, and are left to the lowered terms.
struct RootsLeftOut {
  std::size_t before = 0;
  std::size_t after = 0;
};

// A text's place in one table: the source of each of its cells, and the weight of each of its roots.
class BoundRoots {
 public:
  // None when the chiplet has another number of roots, or the table has no source for one of the cells.
  static std::optional<BoundRoots> bind(const KernelBinding& binding, const TextSurvey& text, RootsLeftOut left_out);

  [[nodiscard]] TermRange range() const { return range_; }

  // Of the text's roots, in their order.
  [[nodiscard]] std::span<const B256> weights() const { return weights_; }

  // The sources of the cells of the current row by column, then those of the next row.
  [[nodiscard]] std::span<const SourceIndex> sources() const { return sources_; }

  // By `cell_slot`, the place of a cell in `sources()`, and so in the kernel's scratch.
  [[nodiscard]] std::span<const std::uint32_t> positions() const { return positions_; }

  [[nodiscard]] bool reads(std::size_t column, bool next_row = false) const;

  // Both are for cells that the text reads.
  [[nodiscard]] std::uint32_t position(std::size_t column, bool next_row = false) const;
  [[nodiscard]] SourceIndex source(std::size_t column, bool next_row = false) const {
    return sources_[position(column, next_row)];
  }

 private:
  TermRange range_;
  std::vector<B256> weights_;
  std::vector<SourceIndex> sources_;
  std::vector<std::uint32_t> positions_;
};

template <class Text>
class RowKernel : public InlineKernel {
 public:
  RowKernel(BoundRoots roots, Text text) : roots_(std::move(roots)), text_(std::move(text)) {}

  void evaluate(std::span<const RowPair> pair, std::size_t first_point, std::span<B256> sums,
                KernelScratch& scratch) const override {
    evaluate_kernel_rows(pair, first_point, sums, scratch, [this](std::span<const B256> cells) {
      FieldAlgebra algebra(cells, roots_.positions(), roots_.weights());
      text_.constraints(algebra);
      return algebra.result();
    });
  }

  [[nodiscard]] TermRange range() const override { return roots_.range(); }
  [[nodiscard]] std::span<const SourceIndex> columns() const override { return roots_.sources(); }

  [[nodiscard]] const BoundRoots& roots() const { return roots_; }
  [[nodiscard]] const Text& text() const { return text_; }

 private:
  BoundRoots roots_;
  Text text_;
};

// Kernel(bound roots, text), or null when the text cannot be bound to the table.
template <class Kernel, class Text>
std::unique_ptr<InlineKernel> bind_kernel(const KernelBinding& binding, Text text, RootsLeftOut left_out = {}) {
  TextSurvey survey;
  text.constraints(survey);
  std::optional<BoundRoots> roots = BoundRoots::bind(binding, survey, left_out);
  if (!roots) return nullptr;
  return std::make_unique<Kernel>(std::move(*roots), std::move(text));
}

}  // namespace zorvek
