/*
 * Turns each link of an expansion table, in link order, into claim slots: slot 0 of the word's
 * unit, and the packed unit's slot at the link's bit offset.
 */
#include "claims/table_proof.h"

namespace zorvek {

std::vector<ClaimedTriple> resolve_index_triples(const ExpansionTable& expansion) {
  std::vector<ClaimedTriple> triples;
  triples.reserve(expansion.links.size());
  for (const UnitLink& link : expansion.links) {
    triples.push_back({.word_slot = expansion.units.at(link.unit).slots.at(0),
                       .first_bit_slot = expansion.units.at(link.packed_unit).slots.at(link.bit_offset),
                       .bit_width = link.bit_width});
  }
  return triples;
}

}  // namespace zorvek
