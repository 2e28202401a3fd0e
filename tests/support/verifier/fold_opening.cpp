/*
 * Checks that the committed polynomials take the claimed values at the claimed point, by folding
 * their codewords. follow_rounds runs the sumcheck down to a final layer that is sent whole,
 * open_layer checks the rows at the sampled positions against a root, and check_query follows one
 * position through the layers, comparing each fold with what comes next.
 */
#include "support/verifier/fold_opening.h"

#include <algorithm>

#include "field/sequences.h"
#include "support/verifier/merkle_opening.h"

namespace zorvek::test::verifier {
namespace {

struct FoldRounds {
  Elements batch_weights;  // lambda^(i+1)
  Elements challenges;
  Elements final_layer;
};

// Appends the roots of the round layers.
FoldRounds follow_rounds(const wire::OpeningProof& opening, const FoldPlan& plan, const PolynomialClaims& claims,
                         std::vector<Digest>& roots, Transcript& transcript) {
  const std::size_t a = plan.fold_arity_log, bound_vars = plan.largest_vars - plan.final_vars;
  const Elements messages = elements_of(opening.fold_rounds(), 2 * bound_vars, "fold_rounds");
  const Bytes round_roots =
      bytes_of(opening.fold_round_roots(), sizeof(Digest) * (bound_vars / a - 1), "fold_round_roots");
  const B256 lambda = transcript.challenge_element("fold_lambda");
  FoldRounds rounds{.batch_weights = geometric_sequence(lambda, lambda, claims.values.size()),
                    .final_layer = elements_of(opening.fold_final_layer(), pow2(plan.final_vars), "fold_final_layer")};

  B256 claim = dot_product(rounds.batch_weights, claims.values);
  B256 eq = B256::one();
  for (std::size_t k = 0; k < bound_vars; ++k) {
    // Each group of a rounds after the first folds a new layer, whose root is absorbed before the
    // group's challenges are drawn. With a = 3 and 9 bound variables, roots come at k = 3 and k =
    // 6, which makes 9 / 3 - 1 = 2.
    if (k != 0 && k % a == 0) {
      roots.push_back(load_unaligned<Digest>(&round_roots[sizeof(Digest) * (k / a - 1)]));
      transcript.absorb_bytes("fold_round_root", roots.back());
    }
    transcript.absorb_elements("fold_round", std::span(messages).subspan(2 * k, 2));
    const B256 r = rounds.challenges.emplace_back(transcript.challenge_element("fold_challenge"));
    const B256 at_one = messages[2 * k], leading = messages[2 * k + 1];
    // The values of the round's quadratic at 0 and 1 must sum to the claim, so its constant term
    // is claim + at_one and its linear one claim + leading. Two messages therefore settle it.
    claim = (claim + at_one) + r * (claim + leading) + square(r) * leading;
    // This is eq(z, r) = z r + (1 + z)(1 + r), whose products z r cancel in characteristic two.
    eq *= B256::one() + claims.point[k] + r;
  }
  transcript.absorb_elements("fold_final_layer", rounds.final_layer);
  require(claim == eq * multilinear_value(rounds.final_layer, std::span(claims.point).subspan(bound_vars)),
          "the fold rounds do not end in the final layer");
  return rounds;
}

struct OpenedLayer {
  std::vector<std::uint64_t> positions;
  Bytes rows;

  // The position must be an opened one, and the list sorted for the search. With positions 2, 5
  // and 9 and 96 bytes of rows, a leaf is 32 bytes and that of position 5 begins at byte 32.
  Bytes leaf(std::uint64_t position) const {
    const std::size_t width = rows.size() / positions.size();
    return rows.subspan(width * (std::ranges::lower_bound(positions, position) - positions.begin()), width);
  }
};

OpenedLayer open_layer(const wire::FoldQueryOpening& opening, const FoldPlan& plan, const FoldLayer& layer,
                       const Digest& root, const std::vector<std::uint64_t>& queries) {
  OpenedLayer opened{opened_positions(queries, layer.round * plan.fold_arity_log)};
  opened.rows = bytes_of(opening.rows(), opened.positions.size() * layer.leaf_bytes, "fold rows");
  const LeafDomain domain = layer.kind == LayerKind::Round ? LeafDomain::FoldRound : LeafDomain::Columns;
  require(
      opens_to_root({root, layer.log_leaves, domain}, plan.num_queries, opened.positions, opened.rows, opening.batch()),
      "a fold layer does not open to its root");
  return opened;
}

// Folds the symbols of leaf p, one challenge a level, to symbol p of the next codeword.
B256 fold_leaf(Elements symbols, std::uint64_t p, std::span<const B256> challenges) {
  std::size_t count = symbols.size();
  for (const B256& r : challenges) {
    count /= 2;
    for (std::size_t i = 0; i < count; ++i) {
      const B256 odd = symbols[2 * i] + symbols[2 * i + 1];
      // The argument of omega is the pair's index in the whole codeword: leaf 3 of 8 symbols has
      // its first pairs at 24, 26, 28 and 30.
      const B256 even = symbols[2 * i] + omega(2 * (p * count + i)) * odd;
      symbols[i] = even + r * (even + odd);
    }
  }
  return symbols[0];
}

Elements lifted_words(const FoldPlanEntry& entry, Bytes bytes) {
  constexpr std::array TYPES{ColumnType::B32, ColumnType::B64, ColumnType::B128};
  Elements words(pow2(entry.leaf_log));
  lift_column(TYPES.at(std::to_underlying(entry.lane)), bytes.data(), words);
  return words;
}

void check_query(std::uint64_t p, const FoldPlan& plan, const FoldRounds& rounds, std::span<const OpenedLayer> opened) {
  const std::size_t a = plan.fold_arity_log;
  B256 y{};
  for (std::size_t l = 0; l < plan.layers.size(); ++l) {
    const FoldLayer& layer = plan.layers[l];
    const auto challenges = std::span(rounds.challenges).subspan(layer.round * a, a);
    if (layer.kind == LayerKind::Round) {
      Elements symbols(pow2(a));
      std::memcpy(static_cast<void*>(symbols.data()), opened[l].leaf(p >> a).data(), layer.leaf_bytes);
      // For a = 3 and p = 29 the symbol is number 5 of leaf 3, and must equal the running value y.
      // The fold of that leaf then replaces y.
      require(symbols[p % pow2(a)] == y, "a round layer is not the fold of the one before");
      p >>= a;
      y = fold_leaf(std::move(symbols), p, challenges);
      continue;
    }
    Bytes leaf = opened[l].leaf(p);
    for (const std::size_t i : layer.members) {
      const FoldPlanEntry& entry = plan.entries[i];
      // A polynomial with fewer symbols in its leaf takes only the last challenges: with leaf_log
      // 1 and a = 3, its two symbols are folded once, by the third.
      y += rounds.batch_weights[i] * fold_leaf(lifted_words(entry, leaf), p, challenges.last(entry.leaf_log));
      leaf = leaf.subspan(entry.leaf_bytes());
    }
  }
  require(y == novel_value(rounds.final_layer, p), "the final layer is not the fold of the one before");
}

}  // namespace

void check_fold_opening(const wire::OpeningProof& opening, const FoldPlan& plan, std::vector<Digest> roots,
                        const PolynomialClaims& claims, Transcript& transcript) {
  const FoldRounds rounds = follow_rounds(opening, plan, claims, roots, transcript);
  const std::uint64_t leaves = pow2(plan.largest_vars - plan.fold_arity_log + plan.log_inv_rate);
  // The queries are leaf positions of the first layer, drawn after the round roots and the final
  // layer are absorbed, so that these cannot be fitted to them.
  const std::vector<std::uint64_t> queries =
      value_of(transcript.sample_indices("fold_query", plan.num_queries, leaves));

  std::vector<OpenedLayer> opened;
  for (const wire::FoldQueryOpening* layer : list_of(opening.fold_queries(), plan.layers.size(), "fold_queries")) {
    // The caller's roots come first and those of the rounds were appended, so the plan must list
    // its layers in that order for each to meet its own root.
    opened.push_back(open_layer(*layer, plan, plan.layers[opened.size()], roots[opened.size()], queries));
  }
  for (const std::uint64_t p : queries) check_query(p, plan, rounds, opened);
}

}  // namespace zorvek::test::verifier
