// The adaptive Huffman tree and the window of Teledisk's advanced compression, both ways.
#include "image/td0_compression.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// Packs bytes into a bit stream and expands them again, with one tree coding both literal bytes
// and copy lengths. td0_expand walks from the root to a leaf a bit at a time; td0_pack finds the
// same path from the leaf up. Both start from the same tree and update it after each symbol, so
// the stream carries no code table, and a change to the update, the rebuild or the order of equal
// counts on one side garbles what follows. Copy distances use a fixed table for their upper 6 bits
// and plain bits for the lower 6.
constexpr int kWindow = 4096;
constexpr int kMostCopy = 60;
constexpr int kLeastCopy = 3;
constexpr int kSymbols = 256 + kMostCopy - kLeastCopy + 1;  // 314: bytes, then copy lengths
constexpr int kNodes = 2 * kSymbols - 1;                    // 627
constexpr int kRoot = kNodes - 1;                           // 626
constexpr unsigned kRebuildAt = 0x8000;
constexpr std::uint8_t kWindowFill = 0x20;
constexpr int kWindowStart = kWindow - kMostCopy;  // 4036
constexpr int kLowDistanceBits = 6;

// The tree over node slots 0 to 626, kept ordered by frequency as symbols are coded. A child
// value of kNodes or more is the leaf of symbol (value - kNodes); otherwise the node's children
// are slots child and child + 1.
class AdaptiveTree {
 public:
  // Leaves take slots 0 to 313 with count 1, then each pair of slots gets a parent: slot 314
  // stands over 0 and 1 with count 2. Pairs begin at even slots, so a slot's low bit is the branch
  // that leads to it.
  AdaptiveTree() {
    for (int s = 0; s < kSymbols; ++s) {
      freq_[s] = 1;
      child_[s] = kNodes + s;
      parent_[kNodes + s] = s;
    }
    for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
      freq_[j] = freq_[i] + freq_[i + 1];
      child_[j] = i;
      parent_[i] = parent_[i + 1] = j;
    }
    freq_[kNodes] = 0xFFFF;  // a sentinel that stops the scans up
    // Ends the climb in update(). Slot 0 can't be a real parent, since children lie in lower slots
    // than their parent.
    parent_[kRoot] = 0;
  }

  int child(int node) const { return child_[node]; }
  int parent(int node) const { return parent_[node]; }

  // Adds one to the symbol's leaf and its ancestors, keeping counts in rising order by slot. In a
  // new tree symbol 0 goes from 1 to 2, passes the other leaves and swaps with slot 313, the last
  // with count 1.
  void update(int symbol) {
    if (freq_[kRoot] == kRebuildAt) rebuild();
    int n = parent_[kNodes + symbol];
    do {
      unsigned f = ++freq_[n];
      if (f > freq_[n + 1]) {
        int m = n + 1;
        while (f > freq_[m + 1]) ++m;
        freq_[n] = freq_[m];
        freq_[m] = f;
        // Only the subtrees change places: parent_ of slots n and m belongs to the slots and
        // stays. An inner node has two children to point back, a leaf one entry.
        int a = child_[n];
        parent_[a] = m;
        if (a < kNodes) parent_[a + 1] = m;
        int b = child_[m];
        child_[m] = a;
        parent_[b] = n;
        if (b < kNodes) parent_[b + 1] = n;
        child_[n] = b;
        // The climb goes on from the new slot, so the ancestors counted are those the symbol has
        // now.
        n = m;
      }
    } while ((n = parent_[n]) != 0);
  }

 private:
  // Halves the leaf counts and builds the inner nodes anew, so that old symbols weigh less.
  // Rounding up keeps a count of 1 at 1, and no count falls to 0.
  void rebuild() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i) {
      if (child_[i] >= kNodes) {
        freq_[j] = (freq_[i] + 1) / 2;
        child_[j] = child_[i];
        ++j;
      }
    }
    for (int i = 0, k = kSymbols; k < kNodes; i += 2, ++k) {
      unsigned f = freq_[i] + freq_[i + 1];
      // The new node goes after those of equal count. Its sum exceeds either child's count, so the
      // scan stops above both and the shift leaves slots already paired where they are.
      int at = k - 1;
      while (f < freq_[at]) --at;
      ++at;
      std::copy_backward(freq_.begin() + at, freq_.begin() + k, freq_.begin() + k + 1);
      std::copy_backward(child_.begin() + at, child_.begin() + k, child_.begin() + k + 1);
      freq_[at] = f;
      child_[at] = i;
    }
    for (int i = 0; i < kNodes; ++i) {
      int c = child_[i];
      parent_[c] = i;
      if (c < kNodes) parent_[c + 1] = i;
    }
  }

  std::array<unsigned, kNodes + 1> freq_{};
  std::array<int, kNodes> child_{};
  // Indexed by slot up to 626, then by kNodes + symbol for the leaves.
  std::array<int, kNodes + kSymbols> parent_{};
};

// The upper 6 bits of a copy's distance and the length of their code, by the code's first byte.
struct DistanceCodes {
  std::array<std::uint8_t, 256> upper{};
  std::array<std::uint8_t, 256> length{};
  std::array<std::uint8_t, 64> first_byte{};  // the code of each upper value, in a byte's top bits
  DistanceCodes() {
    struct Band {
      int from, to, base, step, length;
    };
    const Band bands[] = {{0x00, 0x1F, 0, 32, 3},  {0x20, 0x4F, 1, 16, 4}, {0x50, 0x8F, 4, 8, 5},
                          {0x90, 0xBF, 12, 4, 6}, {0xC0, 0xEF, 24, 2, 7}, {0xF0, 0xFF, 48, 1, 8}};
    for (const Band& band : bands) {
      for (int v = band.from; v <= band.to; ++v) {
        // Byte 0x35 is in the second band: 1 + 21 / 16 gives upper value 2 with a 4-bit code,
        // whose first byte is 0x30.
        int u = band.base + (v - band.from) / band.step;
        upper[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(u);
        length[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(band.length);
        if ((v - band.from) % band.step == 0) first_byte[static_cast<std::size_t>(u)] = static_cast<std::uint8_t>(v);
      }
    }
  }
};

const DistanceCodes& distance_codes() {
  static const DistanceCodes codes;
  return codes;
}

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool more() const { return at_ < bytes_.size() * 8; }
  // Past the end the bits read as 0, so a symbol begun in the last byte can still be finished.
  int bit() {
    std::size_t byte = at_ / 8;
    int value = byte < bytes_.size() ? (bytes_[byte] >> (7 - at_ % 8)) & 1 : 0;
    ++at_;
    return value;
  }
  int bits(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) value = value << 1 | bit();
    return value;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

class BitWriter {
 public:
  void bit(int value) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (value) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | 0x80 >> (count_ % 8));
    ++count_;
  }
  void bits(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1);
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t count_ = 0;
};

void put_symbol(AdaptiveTree& tree, BitWriter& out, int symbol) {
  // From the slot of the symbol's leaf up to the root: each slot's parity is the bit that
  // chose it, so the bits are written in the other order.
  std::vector<int> path;
  for (int node = tree.parent(kNodes + symbol); node != kRoot; node = tree.parent(node))
    path.push_back(node & 1);
  for (auto bit = path.rbegin(); bit != path.rend(); ++bit) out.bit(*bit);
  // Comes after the path is written, as the expander must decode the symbol with the tree as it
  // was before.
  tree.update(symbol);
}

}  // namespace

Result<std::vector<std::uint8_t>> td0_expand(std::span<const std::uint8_t> packed, std::size_t limit) {
  AdaptiveTree tree;
  BitReader in(packed);
  const DistanceCodes& codes = distance_codes();
  std::array<std::uint8_t, kWindow> window;
  window.fill(kWindowFill);
  int r = kWindowStart;
  std::vector<std::uint8_t> out;
  auto put = [&](std::uint8_t byte) {
    out.push_back(byte);
    window[static_cast<std::size_t>(r)] = byte;
    r = (r + 1) % kWindow;
  };
  // With no end mark in the stream, the padding of the last byte may decode as a further symbol.
  while (in.more()) {
    int node = tree.child(kRoot);
    while (node < kNodes) node = tree.child(node + in.bit());
    int symbol = node - kNodes;
    tree.update(symbol);
    if (symbol < 256) {
      if (out.size() >= limit) return fail("the compressed data expands to more than " + std::to_string(limit >> 20) + " MiB");
      put(static_cast<std::uint8_t>(symbol));
      continue;
    }
    // The 8 bits hold the whole upper code and the first of the low 6 bits; length - 2 more
    // complete them. 0x35 followed by bits 11 gives upper 2, low bits 23 and distance 151.
    int v = in.bits(8);
    int upper = codes.upper[static_cast<std::size_t>(v)];
    int extra = codes.length[static_cast<std::size_t>(v)] - 2;
    v = v << extra | in.bits(extra);
    int distance = upper << kLowDistanceBits | (v & 0x3F);
    int from = (r - distance - 1 + kWindow) % kWindow;
    int length = symbol - 256 + kLeastCopy;
    if (out.size() + static_cast<std::size_t>(length) > limit)
      return fail("the compressed data expands to more than " + std::to_string(limit >> 20) + " MiB");
    // Byte by byte through put(), since a copy may read what it has just written: distance 0 with
    // length 5 repeats the last byte five times.
    for (int k = 0; k < length; ++k) put(window[static_cast<std::size_t>((from + k) % kWindow)]);
  }
  return out;
}

std::vector<std::uint8_t> td0_pack(std::span<const std::uint8_t> bytes) {
  AdaptiveTree tree;
  BitWriter out;
  const DistanceCodes& codes = distance_codes();
  // Chains of earlier positions by their first three bytes.
  constexpr std::size_t kHashSize = 1 << 12;
  constexpr int kMostTries = 32;
  std::vector<std::int64_t> head(kHashSize, -1);
  std::vector<std::int64_t> previous(bytes.size(), -1);
  auto hash = [&](std::size_t p) {
    return ((std::size_t{bytes[p]} << 8) ^ (std::size_t{bytes[p + 1]} << 4) ^ bytes[p + 2]) % kHashSize;
  };
  auto insert = [&](std::size_t p) {
    if (p + 2 >= bytes.size()) return;
    std::size_t h = hash(p);
    previous[p] = head[h];
    head[h] = static_cast<std::int64_t>(p);
  };
  for (std::size_t p = 0; p < bytes.size();) {
    std::size_t best = 0, best_from = 0;
    if (p + 2 < bytes.size()) {
      std::size_t most = std::min<std::size_t>(kMostCopy, bytes.size() - p);
      std::int64_t q = head[hash(p)];
      // Chains run from the newest position back, so the first one beyond the window ends the
      // search. The hash can collide, hence the comparison of bytes below.
      for (int tries = 0; q >= 0 && tries < kMostTries && p - static_cast<std::size_t>(q) <= kWindow;
           ++tries, q = previous[static_cast<std::size_t>(q)]) {
        std::size_t from = static_cast<std::size_t>(q);
        std::size_t length = 0;
        while (length < most && bytes[from + length] == bytes[p + length]) ++length;
        // On equal lengths the nearer position stays.
        if (length > best) {
          best = length;
          best_from = from;
        }
      }
    }
    if (best < static_cast<std::size_t>(kLeastCopy)) {
      put_symbol(tree, out, bytes[p]);
      insert(p);
      ++p;
      continue;
    }
    put_symbol(tree, out, 256 + static_cast<int>(best) - kLeastCopy);
    unsigned distance = static_cast<unsigned>(p - best_from - 1);
    unsigned upper = distance >> kLowDistanceBits;
    int length = codes.length[codes.first_byte[upper]];
    // Distance 151 is written as 0011, the top 4 bits of 0x30, then 23 in 6 bits.
    out.bits(static_cast<unsigned>(codes.first_byte[upper]) >> (8 - length), length);
    out.bits(distance & 0x3F, kLowDistanceBits);
    // Positions inside the copy are entered too, so later matches can begin there.
    for (std::size_t k = 0; k < best; ++k) insert(p + k);
    p += best;
  }
  return out.take();
}
