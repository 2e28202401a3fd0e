/*
 * Loads a stored test vector and turns it into a statement to prove. The bundle, proof and
 * transcript come from the plain or the zk variant, while both share one witness file. The bundle
 * stays encoded until statement() decodes it, anew on each call.
 */
#include "support/known_answers.h"

#include <sstream>
#include <string>
#include <utility>

#include "base/check.h"
#include "interface/bundle/decode.h"

namespace zorvek::test {
namespace {

StatementWitness read_witness(std::string_view name) {
  const std::vector<std::uint8_t> bytes = read_vector_file(name, "/witness.txt");
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  StatementWitness witness;
  for (std::string table, type, cells; text >> table >> type >> cells;) {
    // Columns go to the last chiplet, so the file must list chiplets in ascending order: a line
    // for table 0 after one for table 1 would shrink the list and drop table 1.
    if (table != "main") witness.chiplets.resize(std::stoul(table) + 1);
    TableWitness& columns = table == "main" ? witness.main : witness.chiplets.back();
    columns.add_column(column_type_from_code(std::stoul(type)).value(), from_hex(cells));
  }
  return witness;
}

}  // namespace

Statement KnownAnswer::statement() const {
  Result<DecodedBundle> decoded = decode_bundle(bundle);
  ZORVEK_CHECK(decoded.has_value(), decoded.error().text());
  return {std::move(decoded->program), decoded->config, witness};
}

std::vector<std::vector<std::uint8_t>> KnownAnswer::payloads(std::string_view label) const {
  std::vector<std::vector<std::uint8_t>> found;
  for (const TranscriptLine& line : transcript) {
    if (line.label == label) found.push_back(line.payload);
  }
  return found;
}

KnownAnswer load_known_answer(std::string_view name, bool zero_knowledge) {
  const std::string stem = std::string(name) + (zero_knowledge ? "/zk" : "/plain");
  return {read_vector_file(stem, ".bundle"), read_witness(name), read_vector_file(stem, ".proof"),
          read_known_transcript(stem)};
}

}  // namespace zorvek::test
