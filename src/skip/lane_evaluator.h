// The evaluation of term groups on the cosets of a block, in one field: one text for the lane fields B8 ... B128 and
// for B256, which takes whatever fits none of them.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "skip/block_sources.h"
#include "skip/skip_round_evaluator.h"
#include "skip/work_plan.h"

namespace zorvek {

// The working state of one worker. `sums` is laid out like a block's output, with the plain regions.
class LaneEvaluator {
 public:
  virtual ~LaneEvaluator() = default;

  // Adds the values of each target's groups on its coset of the block at its offset, those of constraints times `high`.
  // Some may be held back until a later call.
  virtual void add_block(std::size_t block, const B256& high, std::span<B256> sums) = 0;

  // Adds what has been held back.
  virtual void flush(std::span<B256> sums) = 0;
};

// An evaluator that works in the field of `width` bits, for at most `blocks` blocks. `work` and `tables` must outlive
// it.
std::unique_ptr<LaneEvaluator> make_lane_evaluator(std::size_t width, const SkipTasks& tasks, const SkipWorkPlan& work,
                                                   const CosetTables& tables, std::size_t blocks);

}  // namespace zorvek
