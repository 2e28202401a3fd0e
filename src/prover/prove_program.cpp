/*
 * Builds a proof by running one object through fixed stages: check and plan, bind the statement,
 * commit the trace and the pad, draw the bus challenges, commit the helper columns, prove each
 * table, batch the claims, open the commitments and prove the outer layer. The stages share one
 * transcript, so moving a commitment or a draw changes what later challenges depend on. They also
 * share `sources_`, the polynomials to be opened, and under zero knowledge a one-time pad that
 * must be used up exactly. An error or a cancel in any stage ends the run without a record.
 */
#include "prover/prove_program.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "claims/eval_batch.h"
#include "claims/logup.h"
#include "commit/column_commitment.h"
#include "commit/fold_prover.h"
#include "commit/seeds.h"
#include "commit/source_sets.h"
#include "outer/opening.h"
#include "outer/outer_rows.h"
#include "outer/statement.h"
#include "outer/wires.h"
#include "poly/eq_table.h"
#include "program/program_checks.h"
#include "program/virtual_columns.h"
#include "prover/phase_plan.h"
#include "prover/table_prover.h"
#include "transcript/program_id.h"
#include "transcript/statement_binding.h"

namespace zorvek {
namespace {

// Values converted between two polls of the cancel flag.
constexpr std::size_t CONVERTED_PIECE = std::size_t{1} << 18;

// The claimed values, which may be millions, are converted a piece at a time.
Result<TableRecord> to_record(TableProof&& proof, CancelFlag cancel) {
  const SecretVector<B256> claimed_values = std::move(proof.claimed_values);  // released once converted
  std::vector<TowerB256> claimed;
  ZORVEK_TRY(resize_polling(claimed, claimed_values.size(), cancel));
  for (std::size_t first = 0; first < claimed.size(); first += CONVERTED_PIECE) {
    ZORVEK_TRY(cancel.poll());
    // The last piece may be short: 600000 values are converted in pieces of 262144, 262144 and
    // 75712.
    const std::size_t count = std::min(CONVERTED_PIECE, claimed.size() - first);
    to_tower(std::span(claimed_values).subspan(first, count), std::span(claimed).subspan(first, count));
  }
  return TableRecord{.num_rows = pow2(proof.shape.num_vars),
                     .zerocheck = {.round_polys = std::move(proof.zerocheck.round_polys),
                                   .final_val = proof.zerocheck.final_value,
                                   .skip_poly = std::move(proof.zerocheck.skip_values)},
                     .helper_evals = to_tower(proof.helper_evals),
                     .logup_claims = to_tower(proof.logup_claims),
                     .claim_point = to_tower(proof.zerocheck.point),
                     .claimed_values = std::move(claimed)};
}

// A table's claimed values take 32 bytes a virtual column at least, so a program whose proof could not be encoded is
// refused from its widths alone, before anything is allocated for its columns.
Result<void> check_proof_fits(std::span<const CheckedTable> tables) {
  std::size_t bytes = 0;
  for (const CheckedTable& table : tables) {
    // Saturation matters here: a wrapped product or sum could look small and pass the limit below.
    bytes = saturating_add(bytes, saturating_mul(table.profile.num_columns, sizeof(TowerB256)));
  }
  // At 32 bytes a column, 2^26 columns in all reach 2^31 and are refused. The sum is a lower
  // bound, so passing does not show that the whole proof fits.
  if (bytes >= MAX_PROOF_BYTES) return fail(ProofError::TooLarge{});
  return {};
}

// Each stage fills the members that are declared under its name, and reads those of the stages before it. Every list
// with one entry a table is in table order: the chiplets, then the main table.
class ProveBody {
 public:
  // The arguments are held by reference, and the traces by pointer, so they must outlive this
  // object. The transcript is advanced in place.
  ProveBody(const Program& program, const Instance& instance, const Witness& witness, Transcript& transcript,
            const ProverConfig& config, const Seed& seed, CancelFlag cancel)
      : program_(program), instance_(instance), config_(config), seed_(seed), transcript_(transcript), cancel_(cancel) {
    // The chiplets go first, so the main table has index chiplet_count() and is also the back of
    // each list in table order.
    for (const ColumnTrace& trace : witness.chiplets) traces_.push_back(&trace);
    traces_.push_back(&witness.main);
  }

  // Callable only on an rvalue, because the stages consume the members and finish() moves the
  // record out: one object makes one proof. The cancel flag is polled between the stages as well
  // as inside the long ones.
  Result<ProofRecord> run(const ChipletRegistry& registry) && {
    ZORVEK_TRY(check_and_plan());
    ZORVEK_TRY(cancel_.poll());
    bind_statement();
    ZORVEK_TRY(commit_trace());
    ZORVEK_TRY(cancel_.poll());
    ZORVEK_TRY(commit_pad());
    ZORVEK_TRY(draw_bus_challenges());
    ZORVEK_TRY(form_virtual_columns());
    ZORVEK_TRY(commit_helpers());
    ZORVEK_TRY(prove_tables(registry));
    ZORVEK_TRY(cancel_.poll());
    // The batch needs the proofs of all tables and the complete source list, so it cannot start
    // before prove_tables has ended.
    const EvalBatch batch = ZORVEK_TRY(prove_eval_batch(pool_, table_proofs_, sources_, transcript_, cancel_, pad()));
    ZORVEK_TRY(cancel_.poll());
    ZORVEK_TRY(open_commitments(batch));
    ZORVEK_TRY(cancel_.poll());
    ZORVEK_TRY(prove_outer_layer(batch));
    return std::move(*this).finish(batch);
  }

 private:
  std::size_t table_count() const { return traces_.size(); }
  std::size_t chiplet_count() const { return traces_.size() - 1; }
  // Null without zero knowledge, but also before commit_pad() and after prove_outer_layer() has
  // reset the commitment. A stage that masks values must therefore run between those two.
  OneTimePad* pad() { return pad_commitment_ ? &pad_commitment_->pad : nullptr; }

  Result<void> check_and_plan() {
    std::vector<std::size_t> chiplet_vars;
    chiplet_vars.reserve(chiplet_count());
    for (std::size_t t = 0; t < chiplet_count(); ++t) chiplet_vars.push_back(traces_[t]->num_vars());
    // The result is indexed with the same t as `traces_` from here on, so the two must agree in
    // order.
    tables_ = ZORVEK_TRY(check_program(program_, instance_, config_, traces_.back()->num_vars(), chiplet_vars));
    ZORVEK_TRY(check_proof_fits(tables_));
    for (std::size_t t = 0; t < table_count(); ++t) ZORVEK_TRY(check_witness_columns(*tables_[t].def, *traces_[t]));
    ZORVEK_TRY(cancel_.poll());

    std::vector<PoolInput> inputs;
    inputs.reserve(table_count());
    for (const CheckedTable& table : tables_) {
      inputs.push_back({ZORVEK_TRY(prepare_table_expansion(*table.def, table.profile, config_.zero_knowledge, cancel_)),
                        table.num_vars});
      // Read now, because the expansions are moved into the pool below. The statement is bound to
      // these row sizes.
      row_bytes_.push_back(table_row_bytes(inputs.back().expansion));
    }
    pool_ = ZORVEK_TRY(FoldPool::build(std::move(inputs), config_, cancel_));

    for (std::size_t t = 0; t < table_count(); ++t) {
      // The expansions are read back from the pool, which has owned them since build().
      shapes_.push_back(TableShape::of(tables_[t].profile, pool_.tables[t].expansion, tables_[t].num_vars));
    }
    // The bits themselves are dropped; what counts is the refusal. It comes before anything is
    // absorbed or committed, so a configuration that falls short costs no commitment work.
    ZORVEK_TRY(plan_phases(config_, pool_, program_, shapes_));
    return {};
  }

  void bind_statement() {
    for (std::size_t t = 0; t < chiplet_count(); ++t) {
      chiplet_shapes_.push_back({.num_rows = traces_[t]->num_rows(), .row_bytes = row_bytes_[t]});
    }
    // The statement goes in before the first seed is derived and the first challenge is drawn, so
    // that both depend on it. The last row size is the main table's; the chiplets' follow with
    // their shapes.
    bind_statement_header(compute_program_id(program_), program_, row_bytes_.back(), config_, transcript_);
    bind_chiplet_shapes(program_, chiplet_shapes_, transcript_);
  }

  Result<void> commit_trace() {
    // Derived from the transcript as well as the seed, hence after bind_statement(): the
    // randomness is then tied to the statement.
    const Seed trace_seed = derive_pad_seed(seed_, transcript_, "trace");
    for (std::size_t t = 0; t < chiplet_count(); ++t) {
      // The index in the derivation keeps the chiplets' seeds apart. The main table takes the
      // trace seed itself, pushed last to keep table order.
      table_seeds_.push_back(derive_labelled_seed(trace_seed, "chiplet", t));
    }
    table_seeds_.push_back(trace_seed);

    const FoldLayer* layer = pool_.find_polynomial(LayerKind::Trace);
    if (layer == nullptr) return invariant_violation("lp11");
    sources_ = ZORVEK_TRY(split_trace_pieces(pool_, traces_, table_seeds_));
    const auto pieces = ZORVEK_TRY(FoldPool::polynomial_pieces(*layer, sources_, 0));
    trace_tree_ = ZORVEK_TRY(commit_columns(pool_.plan, *layer, pieces, cancel_));
    // The root must be absorbed before gamma and beta are drawn. Otherwise the trace could be
    // chosen to suit the bus challenges.
    transcript_.absorb_bytes("trace_root", trace_tree_.root());
    return {};
  }

  Result<void> commit_pad() {
    if (!config_.zero_knowledge) return {};
    // These are the arguments that plan_phases() used, so the pad has the planned size. The stages
    // that mask must use just as many scalars, which prove_outer_layer() checks.
    const OuterScalarCounts counts = outer_scalar_counts(shapes_, pool_.plan.largest_vars);
    pad_commitment_.emplace(ZORVEK_TRY(commit_pad_rows(counts, config_, seed_, transcript_, cancel_)));
    return {};
  }

  Result<void> draw_bus_challenges() {
    bus_challenges_.gamma = transcript_.challenge_element("bus_gamma");
    bus_challenges_.beta = transcript_.challenge_element("bus_beta");
    bus_challenges_.lookup_points = ZORVEK_TRY(bind_lookup_buses(program_, chiplet_shapes_, transcript_));
    return {};
  }

  Result<void> form_virtual_columns() {
    for (std::size_t t = 0; t < table_count(); ++t) {
      const TableDef& table = *tables_[t].def;
      unit_columns_.push_back(ZORVEK_TRY(table_virtual_columns(table, *traces_[t], cancel_)));
      if (t == chiplet_count() && unit_columns_[t].size() != table.num_columns) {
        return protocol_error("air", "virtual trace width mismatch");
      }
      // A table without fixed columns keeps an empty entry, so that index t stays right for the
      // tables after it.
      trace_columns_.emplace_back();
      if (!table.fixed_columns.empty()) {
        // A copy, since both forms are needed: the constraints and buses read the fixed shapes,
        // while the claimed values are computed from the unit columns.
        trace_columns_[t] = unit_columns_[t];
        ZORVEK_TRY(materialize_fixed_columns(trace_columns_[t], tables_[t].num_vars, table.fixed_columns));
      }
    }
    return {};
  }

  // The virtual columns with the fixed shapes written in: without such shapes, the unit columns themselves.
  std::span<const PolyVariant> trace_columns(std::size_t t) const {
    // The span views a member, and the bus tables keep it. It holds until release_columns(), and
    // the lists must not be changed before then.
    return tables_[t].def->fixed_columns.empty() ? unit_columns_[t] : trace_columns_[t];
  }

  Result<void> commit_helpers() {
    for (std::size_t t = 0; t < table_count(); ++t) {
      bus_tables_.push_back({.endpoints = tables_[t].def->permutation_checks,
                             .columns = trace_columns(t),
                             .rank_clocks = tables_[t].rank_clocks,
                             .num_vars = shapes_[t].num_vars,
                             .m = shapes_[t].m});
    }
    // The helper columns depend on gamma and beta, so they need a second commitment, made after
    // the draw.
    logup_ = ZORVEK_TRY(commit_logup_h_columns(bus_tables_, pool_, table_seeds_, bus_challenges_,
                                               config_.zero_knowledge, seed_, transcript_, cancel_));
    // Appended behind the trace's sources, which keeps the earlier indices valid. The list must be
    // complete before prove_tables(), whose shared context holds a span of it that further growth
    // could leave dangling.
    for (ColumnSourceSet& set : std::exchange(logup_.sources, {})) sources_.push_back(std::move(set));
    return {};
  }

  Result<void> prove_tables(const ChipletRegistry& registry) {
    KernelLookup kernels(registry);
    const SharedContext shared{pool_, sources_, bus_challenges_, kernels, pad(), cancel_};
    // The tables share one transcript and one pad, so they are proved one after another in table
    // order. The instance's public inputs go to the main table, and a chiplet gets an empty span.
    for (std::size_t t = 0; t < table_count(); ++t) {
      const TableContext table{
          .definition = *tables_[t].def,
          .shape = shapes_[t],
          .public_inputs = t == chiplet_count() ? std::span(instance_.public_inputs) : std::span<const TowerB256>(),
          .seed = table_seeds_[t],
          .table_index = t,
          .buses = bus_tables_[t],
          .unit_columns = unit_columns_[t],
          .logup_data = logup_.tables[t]};
      table_proofs_.push_back(ZORVEK_TRY(run_table_prover(table, shared, transcript_)));
      release_columns(t);
    }
    return {};
  }

  // The columns of a proved table are read no more.
  void release_columns(std::size_t t) {
    // The view is cleared before the columns under it are freed. Swapping with a temporary gives
    // the memory back, where clear() would keep the capacity.
    bus_tables_[t].columns = {};
    VirtualColumns().swap(unit_columns_[t]);
    VirtualColumns().swap(trace_columns_[t]);
  }

  // The batch has evaluated every polynomial but the masks of zero knowledge, which come last.
  Result<void> open_commitments(const EvalBatch& batch) {
    // Covers the coordinates after the first fold_arity_log: a point of 20 with an arity log of 4
    // leaves 16, a table of 2^16 entries.
    EqTable suffix_eq = eq_table_parallel(std::span(batch.point).subspan(config_.fold_arity_log));
    std::vector<std::vector<B256>> partial_evals = batch.fold_vectors;
    // The number of fold vectors marks where the masks begin: with 5 vectors and 7 sources,
    // sources 5 and 6 are evaluated here, each to a single value.
    for (const ColumnSourceSet& mask : std::span(sources_).subspan(partial_evals.size())) {
      const B256 value = ZORVEK_TRY(mask.inner_product(suffix_eq));
      record_.eval_masks.push_back(to_tower(value));
      partial_evals.push_back({value});
    }
    // The mask values must be in the transcript before the fold draws its challenges from it.
    transcript_.absorb_elements("eval_masks", record_.eval_masks);

    std::vector<const MerkleTree*> trees{&trace_tree_};
    if (logup_.tree) trees.push_back(&*logup_.tree);
    FoldInput input{std::move(suffix_eq), sources_, partial_evals, batch.point, trees};
    record_.fold = ZORVEK_TRY(prove_fold(pool_, std::move(input), transcript_, cancel_));
    return {};
  }

  Result<void> prove_outer_layer(const EvalBatch& batch) {
    if (!pad_commitment_) return {};
    const PadCommitment& pad = *pad_commitment_;
    // A position short of the size means that some stage masked fewer scalars than
    // outer_scalar_counts() planned, so the pad and the outer statement would no longer line up.
    if (pad.pad.position() != pad.pad.size()) return invariant_violation("lp01");
    ZORVEK_TRY(cancel_.poll());

    const PublishedBatch published{batch.eta,      batch.rho, batch.rmix, batch.point, from_tower(batch.final_val),
                                   batch.final_sum};
    const OuterStatement statement =
        ZORVEK_TRY(build_outer_statement(pool_, table_proofs_, bus_challenges_, published, cancel_));
    const SecretVector<WireTriple> wires = ZORVEK_TRY(wire_values(statement, pad.pad.values(), cancel_));
    // The auxiliary rows are computed from the pad and the statement, and are committed before the
    // opening that uses them.
    const OuterRowCommitment aux = ZORVEK_TRY(commit_aux_rows(pad, wires, seed_, transcript_, cancel_));
    record_.outer = ZORVEK_TRY(prove_outer_opening(pad, aux, statement, transcript_, cancel_));
    pad_commitment_.reset();  // the pad is read no more
    return {};
  }

  Result<ProofRecord> finish(const EvalBatch& batch) && {
    record_.trace_root = trace_tree_.root();
    if (logup_.tree) record_.logup_h_root = logup_.tree->root();
    for (std::size_t t = 0; t < chiplet_count(); ++t) {
      // Moves the proof out of the list, so this must follow prove_outer_layer(), which still
      // reads the table proofs.
      record_.chiplets.push_back(ZORVEK_TRY(to_record(std::move(table_proofs_[t]), cancel_)));
    }
    record_.main = ZORVEK_TRY(to_record(std::move(table_proofs_.back()), cancel_));
    // The skip polynomial stays empty, as this sumcheck records none.
    record_.eval_sumcheck = {.round_polys = batch.round_messages, .final_val = batch.final_val};
    record_.eval_masters = batch.master_evals;
    return std::move(record_);
  }

  const Program& program_;
  const Instance& instance_;
  const ProverConfig& config_;
  const Seed& seed_;
  Transcript& transcript_;
  CancelFlag cancel_;
  std::vector<const ColumnTrace*> traces_;

  // check_and_plan
  std::vector<CheckedTable> tables_;
  std::vector<std::size_t> row_bytes_;  // of each table's committed columns and helpers
  FoldPool pool_;
  std::vector<TableShape> shapes_;

  // bind_statement
  std::vector<ChipletShape> chiplet_shapes_;

  // commit_trace
  std::vector<Seed> table_seeds_;
  std::vector<ColumnSourceSet> sources_;  // one for each polynomial of the pool; commit_helpers completes the list
  MerkleTree trace_tree_;

  // commit_pad
  std::optional<PadCommitment> pad_commitment_;  // with zero knowledge

  // draw_bus_challenges
  BusChallenges bus_challenges_;

  // form_virtual_columns
  // By table until its proof: the virtual columns as the witness has them, and a copy with the fixed shapes written in
  // for a table that has such shapes.
  std::vector<VirtualColumns> unit_columns_;
  std::vector<VirtualColumns> trace_columns_;

  // commit_helpers
  std::vector<BusTable> bus_tables_;
  // Its `sources` are empty after commit_helpers(), which moves them to `sources_`; the tree and
  // the tables' data stay.
  LogupCommitment logup_;

  // prove_tables
  std::vector<TableProof> table_proofs_;

  // Filled in part by open_commitments() and prove_outer_layer(); finish() adds the rest.
  ProofRecord record_;
};

}  // namespace

Result<ProofRecord> prove_program(const Program& program, const Instance& instance, const Witness& witness,
                                  Transcript transcript, const ProverConfig& config, const Seed& seed,
                                  CancelFlag cancel, const ChipletRegistry& registry) {
  // The transcript is a by-value parameter, so the caller's own is not advanced. The temporary
  // body lives until run() has returned its result.
  return ProveBody(program, instance, witness, transcript, config, seed, cancel).run(registry);
}

}  // namespace zorvek
