// Reader of the engine's diagnostic record stream (test only): splits the
// bytes into records and sections and checks their framing.
#ifndef TESTS_ENGINE_DIAG_READER_H
#define TESTS_ENGINE_DIAG_READER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace diagread {

enum Section { kSout, kStream, kSpare, kState, kCounters, kEnergies, kNlp, kTone };

struct Record {
  uint32_t sampleCount = 0;
  uint8_t flagsA = 0, flagsB = 0;
  uint32_t bytes = 0;
  std::map<Section, std::vector<uint8_t>> sections;  // payloads
  bool has(Section s) const { return sections.count(s) != 0; }
};

inline uint32_t be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
inline uint32_t be32(const uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }
inline int16_t s16(const uint8_t* p) { return static_cast<int16_t>(be16(p)); }
inline int32_t s32(const uint8_t* p) { return static_cast<int32_t>(be32(p)); }

// Parses n bytes; false (with a reason) on any framing fault.
inline bool Parse(const uint8_t* data, size_t n, std::vector<Record>& out, std::string& why) {
  // Order, flag byte (0 = A, 1 = B), flag bit and payload bytes of each section.
  struct Def {
    Section s;
    int byte;
    uint8_t bit;
    uint32_t payload;
  };
  static const Def defs[] = {{kSout, 1, 0x01, 64},      {kStream, 1, 0x02, 256},  {kSpare, 1, 0x04, 4},
                             {kState, 1, 0x08, 1004},   {kCounters, 1, 0x80, 16}, {kEnergies, 1, 0x10, 37},
                             {kNlp, 1, 0x20, 253},      {kTone, 0, 0x01, 74}};
  size_t pos = 0;
  while (pos < n) {
    if (n - pos < 12) return why = "short header", false;
    const uint8_t* h = data + pos;
    Record r;
    r.sampleCount = be32(h);
    if (be32(h + 4) != 0x00020002u || be16(h + 10) != 5) return why = "bad header constants", false;
    r.flagsA = h[8];
    r.flagsB = h[9];
    if ((r.flagsA & ~0x01) != 0 || (r.flagsB & 0x40) != 0) return why = "unknown flag bits", false;
    size_t at = pos + 12;
    for (const Def& d : defs) {
      const uint8_t flags = d.byte == 0 ? r.flagsA : r.flagsB;
      if ((flags & d.bit) == 0) continue;
      if (n - at < 2 + d.payload) return why = "section overruns", false;
      if (be16(data + at) != d.payload + 2) return why = "bad section length", false;
      r.sections[d.s] = std::vector<uint8_t>(data + at + 2, data + at + 2 + d.payload);
      at += 2 + d.payload;
    }
    r.bytes = static_cast<uint32_t>(at - pos);
    out.push_back(r);
    pos = at;
  }
  return true;
}

}  // namespace diagread

#endif  // TESTS_ENGINE_DIAG_READER_H
