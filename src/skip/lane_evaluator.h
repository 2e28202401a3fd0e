// The evaluation of term groups on the cosets of a block, in one field: one text for the lane fields B8 ... B128 and
// for B256, which takes whatever fits none of them.
#pragma once

#include <cstddef>
#include <memory>

#include "skip/block_sources.h"
#include "skip/skip_round_evaluator.h"
#include "skip/work_plan.h"

namespace zorvek {

// An evaluator that works in the field of `width` bits and adds, for each of the tasks' targets, the values of its
// groups on that coset at that offset of the output. `work` and `tables` must outlive it.
std::unique_ptr<SkipBlockEvaluator> make_lane_evaluator(std::size_t width, const SkipTasks& tasks,
                                                        const SkipWorkPlan& work, const CosetTables& tables);

}  // namespace zorvek
