// The tables of the lane fields, and their maps on runs of cells.
#include "field/lane.h"

#include "base/bits.h"
#include "field/generators.h"
#include "field/shuffle_map.h"

namespace zorvek {
namespace {

using namespace generators;

// Evaluated by the compiler for the constinit objects below, so filling the tables costs nothing
// at run time.
template <WordField F>
constexpr detail::LaneTables<F> make_lane_tables() {
  using Word = typename F::Word;
  const auto lift_rows = rows_as<B128>(LIFT_ROWS<F>);
  // Held in a variable because the table takes it twice, as plain rows and spread over vector
  // lanes.
  const auto tower_rows = rows_as<Word>(LANE_TO_TOWER_ROWS<F>);
  return {.lift = lift_rows,
          .to_tower = tower_rows,
          .from_tower = rows_as<Word>(TOWER_TO_LANE_ROWS<F>),
          .tower_bit_masks = rows_as<Word>(transpose(LANE_TO_TOWER_ROWS<F>)),
          .to_tower_vectors = detail::LaneRowVectors<F>(tower_rows)};
}

// The N rows stand for N input bits, hence N / 8 input bytes. From B8 to B32, 8 rows make a map
// from 1 byte to 4.
template <WordField To, std::size_t N>
constexpr ShuffleMap<N / 8, sizeof(To)> make_shuffle_map(const Matrix<N>& rows) {
  return ShuffleMap<N / 8, sizeof(To)>([&](std::size_t i) { return static_cast<typename To::Word>(rows[i]); });
}

// out[i] = map(cell i).
template <typename F, typename Out, typename Map>
void map_cells(const void* cells, std::span<Out> out, Map map) {
  const auto* bytes = static_cast<const std::byte*>(cells);
  // The output span sets the count, so `cells` must hold out.size() * sizeof(F) bytes, and an
  // empty span reads nothing.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = map(load_unaligned<F>(bytes + i * sizeof(F)));
}

}  // namespace

namespace detail {

// constinit rules out run-time initialisation, so static initialisers in other files can already
// use the tables.
constinit const LaneTables<B8> B8_TABLES = make_lane_tables<B8>();
constinit const LaneTables<B16> B16_TABLES = make_lane_tables<B16>();
constinit const LaneTables<B32> B32_TABLES = make_lane_tables<B32>();
constinit const LaneTables<B64> B64_TABLES = make_lane_tables<B64>();

}  // namespace detail

namespace {

// Nibble tables in registers, 16 cells at a time.
template <WordField F>
constexpr ShuffleMap<sizeof(F), sizeof(B128)> LIFT_MAP([](std::size_t i) { return LIFT_ROWS<F>[i]; });

}  // namespace

template <CellType F>
void lift_block(const void* cells, std::span<B128> out) {
  // Only Bit and B128 take the second branch. There `lift` masks a Bit to its low bit and returns
  // a B128 unchanged.
  if constexpr (WordField<F>) {
    LIFT_MAP<F>.apply(cells, out.data(), out.size());
  } else {
    map_cells<F>(cells, out, [](F cell) { return lift(cell); });
  }
}

template <CellType F>
void lift_column(const void* cells, std::span<B256> out) {
  if constexpr (WordField<F>) {
    // The template argument is the output step: 16-byte images go into slots of 32 bytes.
    LIFT_MAP<F>.template apply<sizeof(B256)>(cells, out.data(), out.size());
  } else {
    map_cells<F>(cells, out, [](F cell) { return B256(lift(cell)); });
  }
}

template <LaneField To, CellType From>
  requires(From::BITS <= To::BITS)
void embed_block(const void* cells, std::span<To> out) {
  // The width test is strict, so equal word fields fall through to the last branch, where `embed`
  // returns the cell as it is.
  if constexpr (WordField<From> && WordField<To> && From::BITS < To::BITS) {
    // One matrix does both steps: row i takes bit i of From to its tower coordinates, which are a
    // prefix of those of To, and from there to the bits of To.
    static constexpr auto MAP = make_shuffle_map<To>(compose(LANE_TO_TOWER_ROWS<From>, TOWER_TO_LANE_ROWS<To>));
    MAP.apply(cells, out.data(), out.size());
  } else if constexpr (std::same_as<To, B128>) {
    lift_block<From>(cells, out);
  } else {
    // Reached by Bit into a word field, and by a word field into itself.
    map_cells<From>(cells, out, [](From cell) { return embed<To>(cell); });
  }
}

template <WordField F>
void to_tower_block(const void* cells, std::span<typename F::Word> out) {
  static constexpr auto MAP = make_shuffle_map<F>(LANE_TO_TOWER_ROWS<F>);
  MAP.apply(cells, out.data(), out.size());
}

template <WordField F>
void lane_from_tower_block(const void* coordinates, std::span<F> out) {
  static constexpr auto MAP = make_shuffle_map<F>(TOWER_TO_LANE_ROWS<F>);
  MAP.apply(coordinates, out.data(), out.size());
}

// The templates are defined in this source file, so other files can link only against the
// instantiations listed here.
#define ZORVEK_CELL_MAPS(F)                                   \
  template void lift_block<F>(const void*, std::span<B128>);  \
  template void lift_column<F>(const void*, std::span<B256>); \
  template void embed_block<B128, F>(const void*, std::span<B128>)

#define ZORVEK_WORD_MAPS(F)                                          \
  ZORVEK_CELL_MAPS(F);                                               \
  template void to_tower_block<F>(const void*, std::span<F::Word>);  \
  template void lane_from_tower_block<F>(const void*, std::span<F>); \
  template void embed_block<F, Bit>(const void*, std::span<F>);      \
  template void embed_block<F, F>(const void*, std::span<F>)

// Bit and B128 get the cell maps alone, since the tower maps require a WordField.
ZORVEK_CELL_MAPS(Bit);
ZORVEK_WORD_MAPS(B8);
ZORVEK_WORD_MAPS(B16);
ZORVEK_WORD_MAPS(B32);
ZORVEK_WORD_MAPS(B64);
ZORVEK_CELL_MAPS(B128);

// The six pairs of a narrower and a wider word field. With the macros above they cover each pair
// that `embed_block` admits.
template void embed_block<B16, B8>(const void*, std::span<B16>);
template void embed_block<B32, B8>(const void*, std::span<B32>);
template void embed_block<B64, B8>(const void*, std::span<B64>);
template void embed_block<B32, B16>(const void*, std::span<B32>);
template void embed_block<B64, B16>(const void*, std::span<B64>);
template void embed_block<B64, B32>(const void*, std::span<B64>);

}  // namespace zorvek
