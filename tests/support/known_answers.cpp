#include "support/known_answers.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <utility>

#include "base/check.h"
#include "base/text.h"
#include "interface/bundle/decode.h"

namespace zorvek::test {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  ZORVEK_CHECK(file.is_open(), fill("cannot open {}", path));
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  const std::string text = read_file(path);
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char* digits = hex.data() + 2 * i;
    ZORVEK_CHECK(std::from_chars(digits, digits + 2, bytes[i], 16).ptr == digits + 2, "not a hexadecimal digit");
  }
  return bytes;
}

// Both text files have lines of two words and a payload, which may be empty.
std::vector<TranscriptLine> read_lines(const std::string& path) {
  std::vector<TranscriptLine> lines;
  std::istringstream text(read_file(path));
  for (std::string line; std::getline(text, line);) {
    std::string first, second, hex;
    std::istringstream(line) >> first >> second >> hex;
    lines.push_back({first, second, from_hex(hex)});
  }
  return lines;
}

StatementWitness read_witness(const std::string& path) {
  StatementWitness witness;
  for (const auto& [table, type, cells] : read_lines(path)) {
    if (table != "main") witness.chiplets.resize(std::stoul(table) + 1);
    TableWitness& columns = table == "main" ? witness.main : witness.chiplets.back();
    columns.add_column(column_type_from_code(std::stoul(type)).value(), cells);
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
  const std::string folder = ZORVEK_VECTORS_DIR "/" + std::string(name) + "/";
  const std::string stem = folder + (zero_knowledge ? "zk" : "plain");
  return {read_bytes(stem + ".bundle"), read_witness(folder + "witness.txt"), read_bytes(stem + ".proof"),
          read_lines(stem + ".transcript")};
}

}  // namespace zorvek::test
