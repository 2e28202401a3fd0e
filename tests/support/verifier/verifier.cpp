// The verification of a proof, in the order of the transcript.
#include "support/verifier.h"

#include "interface/bundle/decode.h"
#include "support/verifier/evaluation_batch.h"
#include "support/verifier/fold_opening.h"
#include "support/verifier/outer_layer.h"
#include "support/verifier/table_equations.h"
#include "transcript/program_id.h"

namespace zorvek::test {
namespace verifier {
namespace {

constexpr std::uint32_t PROOF_VERSION = 9;

// This verifier keeps a weight for every row, and the proof names the heights of the chiplet tables.
constexpr std::uint64_t MAX_ROWS = pow2(26);

std::size_t num_vars_of(std::uint64_t height) {
  // Zero has no single bit and is refused here too, so log2_exact sees powers of two alone: 1
  // gives 0, 8 gives 3, and 12 is rejected.
  require(std::has_single_bit(height) && height <= MAX_ROWS, "a height is no power of two, or too large");
  return log2_exact(height);
}

// The statement, completed by the heights, and the layout that follows from it.
struct Layout {
  // The chiplets come first and the main table last, while chiplet_shapes leaves the main table
  // out. An index t below the number of chiplets means the same chiplet in both.
  std::vector<CheckedTable> tables;
  std::vector<ChipletShape> chiplet_shapes;
  FoldPool pool;
};

// Just the chiplet heights are taken from the proof. The rest is computed from the program and the
// config, so the proof cannot choose the layout beyond them.
Layout lay_out(const Program& program, const ProverConfig& config, const wire::Proof& proof) {
  const auto heights =
      values_of<std::uint64_t>(proof.chiplet_heights(), program.chiplet_defs.size(), "chiplet_heights");
  std::vector<std::size_t> chiplet_vars;
  for (const std::uint64_t height : heights) chiplet_vars.push_back(num_vars_of(height));
  // The program is checked with these heights before any expansion is built from its tables.
  Layout layout{
      value_of(check_program(program, program.instance(), config, num_vars_of(program.num_rows), chiplet_vars))};

  std::vector<ExpansionTable> expansions;
  for (const CheckedTable& table : layout.tables) {
    expansions.push_back(value_of(prepare_table_expansion(*table.def, table.profile, config.zero_knowledge)));
  }
  std::vector<PoolInput> inputs;
  for (std::size_t t = 0; t < expansions.size(); ++t) inputs.push_back({expansions[t], layout.tables[t].num_vars});
  layout.pool = value_of(FoldPool::build(std::move(inputs), config));
  // Runs over the heights and not the expansions, which leaves out the main table at the end.
  for (std::size_t t = 0; t < heights.size(); ++t) {
    layout.chiplet_shapes.push_back({heights[t], table_row_bytes(expansions[t])});
  }
  return layout;
}

// In table order.
std::vector<TableMessages> table_messages(const wire::Proof& proof, std::size_t chiplets) {
  const auto& zerochecks = list_of(proof.chiplet_zerochecks(), chiplets, "chiplet_zerochecks");
  const auto& logup_h = list_of(proof.chiplet_logup_h(), chiplets, "chiplet_logup_h");
  const auto& claims = list_of(proof.chiplet_claims(), chiplets, "chiplet_claims");
  std::vector<TableMessages> messages;
  // With two chiplets the result has three entries and the main table is entry 2, matching
  // layout.tables.
  for (flatbuffers::uoffset_t t = 0; t < chiplets; ++t) messages.push_back({zerochecks[t], logup_h[t], claims[t]});
  messages.push_back({proof.main_zerocheck(), proof.main_logup_h(), proof.main_claims()});
  return messages;
}

// Runs the checks of one stage, whose name goes before that of the one that fails.
auto in_stage(std::string_view stage, const auto& checks) {
  // Puts the stage in front, as in "chiplet 0: the claim point is not the zerocheck's". Exceptions
  // of other types pass through unchanged.
  try {
    return checks();
  } catch (const Rejected& rejected) {
    throw Rejected{fill("{}: {}", stage, rejected.check)};
  }
}

// The order of the steps is that of the prover's transcript. A root is absorbed before the
// challenges that must depend on it, and the equations are complete before the outer layer is
// checked.
void verify(const Program& program, const ProverConfig& config, const wire::Proof& proof, Transcript transcript) {
  require_form(proof.version() == PROOF_VERSION, "version");
  const Layout layout = lay_out(program, config, proof);
  const FoldPool& pool = layout.pool;
  const bool has_helper_layer = pool.find_polynomial(LayerKind::Helper) != nullptr;
  // An optional part must be there exactly when the layout calls for it, so a surplus one is
  // refused like a missing one. The test of outer also allows the dereference at the end.
  require_form((proof.logup_h_root() != nullptr) == has_helper_layer, "logup_h_root");
  require_form((proof.pad_root() != nullptr) == config.zero_knowledge, "pad_root");
  require_form((proof.outer() != nullptr) == config.zero_knowledge, "outer");
  // The label serves both as the name of the field in a rejection and as the transcript label.
  const auto absorb_root = [&](std::string_view label, const flatbuffers::Vector<std::uint8_t>* field) {
    const Digest root = digest_of(field, label);
    transcript.absorb_bytes(label, root);
    return root;
  };

  bind_statement_header(compute_program_id(program), program, table_row_bytes(pool.tables.back().expansion), config,
                        transcript);
  bind_chiplet_shapes(program, layout.chiplet_shapes, transcript);
  std::vector<Digest> roots{absorb_root("trace_root", proof.trace_root())};
  const Digest pad_root = config.zero_knowledge ? absorb_root("pad_root", proof.pad_root()) : Digest{};
  // A braced list is evaluated from left to right, so gamma is drawn before beta and both before
  // the lookup points. As arguments in parentheses they could be drawn in another order.
  Buses buses{transcript.challenge_element("bus_gamma"), transcript.challenge_element("bus_beta"),
              value_of(bind_lookup_buses(program, layout.chiplet_shapes, transcript))};
  // Absorbed after the bus challenges, and placed behind the trace root in the list that the fold
  // opening gets.
  if (has_helper_layer) roots.push_back(absorb_root("logup_h_root", proof.logup_h_root()));

  Equations equations(config.zero_knowledge);
  std::vector<TableClaims> claims;
  for (const TableMessages& messages : table_messages(proof, program.chiplet_defs.size())) {
    // claims grows by one per table, so its size is the index of the table at hand.
    const std::size_t t = claims.size();
    claims.push_back(in_stage(t < program.chiplet_defs.size() ? fill("chiplet {}", t) : "main table", [&] {
      return check_table(messages, layout.tables[t], pool.tables[t].expansion, program.public_inputs, buses, transcript,
                         equations);
    }));
  }

  const wire::OpeningProof& opening = present(proof.opening(), "opening");
  const PolynomialClaims evaluations = in_stage(
      "evaluation batch", [&] { return check_evaluation_batch(opening, pool, claims, transcript, equations); });
  // Sums are complete only once all tables have been added. These equations also take rows of the
  // outer layer, so their place after the evaluation batch counts.
  for (const auto& [lookup_id, sum] : buses.balances) {
    equations.require_zero(
        sum, lookup_id ? fill("Lookup bus {} does not balance", *lookup_id) : "the Permutation buses do not balance");
  }
  check_fold_opening(opening, pool.plan, roots, evaluations, transcript);
  if (config.zero_knowledge) check_outer_layer(*proof.outer(), pad_root, config, equations, transcript);
}

}  // namespace
}  // namespace verifier

// Returns an empty string for an accepted proof, else the name of the check that failed. A bundle
// that does not decode is reported in the same way.
std::string rejection(std::span<const std::uint8_t> bundle, std::string_view label,
                      std::span<const std::uint8_t> proof) {
  try {
    const DecodedBundle decoded = verifier::value_of(decode_bundle(bundle));
    // FlatBuffers reads its fields in place and needs an aligned start, which a span into some
    // larger buffer need not have.
    const std::vector<std::uint8_t> aligned(proof.begin(), proof.end());
    flatbuffers::Verifier structure(aligned.data(), aligned.size());
    // The length is tested first, so a shorter buffer never reaches the structure check. That
    // check must pass before GetProof follows any offset.
    verifier::require_form(aligned.size() >= 8 && wire::VerifyProofBuffer(structure), "proof");
    verifier::verify(decoded.program, decoded.config, *wire::GetProof(aligned.data()), Transcript(label));
    return "";
  } catch (const verifier::Rejected& rejected) {
    return rejected.check;
  }
}

// The prefix tells the two ways to go wrong apart: "failed: " when no proof was made, "rejected: "
// when the verifier refused one.
std::string prove_and_verify(const Statement& statement) {
  const std::vector<std::uint8_t> bundle = statement.bundle();
  const ProveOutcome outcome = prove(bundle, statement.witness);
  if (!outcome.ok()) return "failed: " + outcome.message;
  const std::string check = rejection(bundle, TEST_LABEL, outcome.proof);
  return check.empty() ? check : "rejected: " + check;
}

}  // namespace zorvek::test
