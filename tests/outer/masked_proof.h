// The stages of a zero-knowledge proof that publish masked values, run so that a test can see the pad behind them. The
// trace is not committed, and no commitment is opened.
#pragma once

#include <vector>

#include "claims/eval_batch.h"
#include "commit/source_sets.h"
#include "outer/outer_rows.h"
#include "outer/statement.h"
#include "program/program_checks.h"
#include "program/virtual_columns.h"
#include "prover/table_prover.h"
#include "support/statement.h"

namespace zorvek::test {

// Runs the proof stages in its constructor and leaves the transcript, the pad, the outer statement
// and the wire values for a test to read. The program is checked and the tables are laid out in
// one pool, then the pad is committed, the tables are proved in turn and the evaluation batch is
// proved over all of them. The outer statement is built from what those stages published, and the
// wires from that statement and the pad. All stages draw on one transcript, so their order is part
// of the result.
class MaskedProof {
 public:
  explicit MaskedProof(Statement source) : source_(std::move(source)), traces_(source_.witness.chiplet_traces()) {
    // Must precede plan(), which hands this configuration to the program check and the pool.
    source_.config.zero_knowledge = true;
    // The main trace goes last, behind the chiplets. plan() and prove_tables() rely on this when
    // they single out the last table.
    traces_.push_back(source_.witness.main.trace());
    plan();
    // Needs the shapes and the pool from plan(), and must come before prove_tables(), which masks
    // with this pad.
    pad.emplace(
        commit_pad_rows(outer_scalar_counts(shapes_, pool_.plan.largest_vars), source_.config, {}, transcript, {})
            .value());
    prove_tables();
    const EvalBatch batch = prove_eval_batch(pool_, tables_, sources_, transcript, {}, &pad->pad).value();
    const PublishedBatch published{batch.eta,      batch.rho, batch.rmix, batch.point, from_tower(batch.final_val),
                                   batch.final_sum};
    statement = build_outer_statement(pool_, tables_, challenges_, published).value();
    wires = wire_values(statement, pad->pad.values()).value();
  }
  // This also rules out moving, as no move constructor is declared.
  MaskedProof(const MaskedProof&) = delete;

  Transcript transcript{TEST_LABEL};
  std::optional<PadCommitment> pad;
  OuterStatement statement;
  SecretVector<WireTriple> wires;

 private:
  void plan() {
    const Program& program = source_.program;
    std::vector<std::size_t> heights;
    for (const ColumnTrace& trace : traces_) heights.push_back(trace.num_vars());
    checked_ = check_program(program, program.instance(), source_.config, heights.back(),
                             std::span(heights).first(heights.size() - 1))
                   .value();

    std::vector<PoolInput> inputs;
    for (std::size_t t = 0; t < heights.size(); ++t) {
      inputs.push_back({prepare_table_expansion(*checked_[t].def, checked_[t].profile, true).value(), heights[t]});
    }
    pool_ = FoldPool::build(std::move(inputs), source_.config).value();
    for (std::size_t t = 0; t < heights.size(); ++t) {
      // The inputs were moved into the pool, so the expansion is read back from there.
      shapes_.push_back(TableShape::of(checked_[t].profile, pool_.tables[t].expansion, heights[t]));
    }
  }

  void prove_tables() {
    const std::size_t count = traces_.size();
    const std::vector<Seed> seeds(count);
    std::vector<const ColumnTrace*> traces;
    std::vector<ChipletShape> chiplets;
    std::vector<VirtualColumns> unit_columns(count);
    std::vector<VirtualColumns> columns(count);
    std::vector<BusTable> buses;
    for (std::size_t t = 0; t < count; ++t) {
      const TableDef& table = *checked_[t].def;
      traces.push_back(&traces_[t]);
      if (t + 1 < count) chiplets.push_back({.num_rows = traces_[t].num_rows()});
      // The copy in unit_columns is taken before the fixed columns are materialized. The buses get
      // the materialized columns, the table prover the copy.
      columns[t] = unit_columns[t] = table_virtual_columns(table, traces_[t]).value();
      materialize_fixed_columns(columns[t], shapes_[t].num_vars, table.fixed_columns).value();
      buses.push_back(
          {table.permutation_checks, columns[t], checked_[t].rank_clocks, shapes_[t].num_vars, shapes_[t].m});
    }
    // A braced list is evaluated from left to right, so gamma is drawn before beta, and both
    // before the buses are bound. Function arguments in parentheses would have no such order.
    challenges_ = {transcript.challenge_element("gamma"), transcript.challenge_element("beta"),
                   bind_lookup_buses(source_.program, chiplets, transcript).value()};
    logup_ = commit_logup_h_columns(buses, pool_, seeds, challenges_, true, {}, transcript, {}).value();
    sources_ = split_trace_pieces(pool_, traces, seeds).value();
    // The pieces of the traces come first and the LogUp columns after them, in the one list that
    // the table provers and the evaluation batch share.
    sources_.insert(sources_.end(), logup_.sources.begin(), logup_.sources.end());

    KernelLookup kernels(ChipletRegistry::builtin());
    const SharedContext shared{pool_, sources_, challenges_, kernels, &pad->pad, {}};
    for (std::size_t t = 0; t < count; ++t) {
      // Only the main table, the last, has public inputs. The chiplets get an empty span.
      const auto inputs =
          std::span(source_.program.public_inputs).first(t + 1 == count ? source_.program.public_inputs.size() : 0);
      const TableContext table{*checked_[t].def, shapes_[t],      inputs,          seeds[t], t,
                               buses[t],         unit_columns[t], logup_.tables[t]};
      tables_.push_back(run_table_prover(table, shared, transcript).value());
    }
  }

  // Declared before traces_, whose initializer reads the witness in it.
  Statement source_;
  std::vector<ColumnTrace> traces_;
  std::vector<CheckedTable> checked_;
  FoldPool pool_;
  std::vector<TableShape> shapes_;
  BusChallenges challenges_;
  LogupCommitment logup_;
  std::vector<ColumnSourceSet> sources_;
  std::vector<TableProof> tables_;
};

}  // namespace zorvek::test
