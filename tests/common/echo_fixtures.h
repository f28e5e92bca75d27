// Recorded test material in tests/data: 8 kHz 16-bit mono speech (WAV) and
// the eight standard hybrid echo path models D.2 to D.9 (text, format in the
// file's header). Header-only, test code only.
#ifndef TESTS_COMMON_ECHO_FIXTURES_H
#define TESTS_COMMON_ECHO_FIXTURES_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fixtures {

inline std::string DataPath(const std::string& name) {
  std::string path = KELVRAD_TEST_DATA_DIR;
  path += '/';
  path += name;
  return path;
}

// Samples of a 16-bit mono PCM WAV file; empty when the file is missing or
// not of that kind.
inline std::vector<int16_t> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t i) {
    return static_cast<uint32_t>(b[i]) | static_cast<uint32_t>(b[i + 1]) << 8 | static_cast<uint32_t>(b[i + 2]) << 16 |
           static_cast<uint32_t>(b[i + 3]) << 24;
  };
  auto u16 = [&](size_t i) { return static_cast<uint16_t>(b[i] | b[i + 1] << 8); };
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
    return {};
  bool pcm16 = false;
  for (size_t i = 12; i + 8 <= b.size();) {
    const std::string id(b.begin() + static_cast<ptrdiff_t>(i), b.begin() + static_cast<ptrdiff_t>(i) + 4);
    const size_t len = u32(i + 4);
    const size_t body = i + 8;
    if (body + len > b.size()) return {};
    if (id == "fmt " && len >= 16) pcm16 = u16(body) == 1 && u16(body + 2) == 1 && u16(body + 14) == 16;
    if (id == "data") {
      if (!pcm16) return {};
      std::vector<int16_t> s(len / 2);
      for (size_t k = 0; k < s.size(); ++k) s[k] = static_cast<int16_t>(u16(body + 2 * k));
      return s;
    }
    i = body + len + (len & 1);
  }
  return {};
}

// An echo path model: h(k) = 10^(-ERL/20) ki m(k) has the echo return loss ERL.
struct EchoModel {
  std::string name;
  double ki = 0;
  std::vector<int32_t> m;
  std::vector<double> Response(double erlDb) const {
    std::vector<double> h(m.size());
    const double g = std::pow(10.0, -erlDb / 20.0) * ki;
    for (size_t k = 0; k < m.size(); ++k) h[k] = g * m[k];
    return h;
  }
};

inline std::vector<EchoModel> ReadEchoModels(const std::string& path) {
  std::ifstream in(path);
  std::vector<EchoModel> models;
  std::string line;
  size_t want = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    if (line.rfind("model", 0) == 0) {
      EchoModel e;
      std::string tag;
      ls >> tag >> e.name >> want >> e.ki;
      models.push_back(e);
      continue;
    }
    int32_t v = 0;
    while (!models.empty() && models.back().m.size() < want && ls >> v) models.back().m.push_back(v);
  }
  return models;
}

// The two recordings, read once: 0 the male speaker, 1 the female one.
inline const std::vector<int16_t>& Speech(int which) {
  static const std::vector<int16_t> male = ReadWav(DataPath("speech_male.wav"));
  static const std::vector<int16_t> female = ReadWav(DataPath("speech_female.wav"));
  return which == 0 ? male : female;
}

// The eight standard models D.2 to D.9, read once.
inline const std::vector<EchoModel>& StandardModels() {
  static const std::vector<EchoModel> m = ReadEchoModels(DataPath("g168_models.txt"));
  return m;
}

}  // namespace fixtures

#endif  // TESTS_COMMON_ECHO_FIXTURES_H
