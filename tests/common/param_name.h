// Names of parameterised test cases: gtest accepts only letters, digits and
// '_', and without a name generator it prints the parameter's bytes (with
// addresses), so a failing case could not be run again by name.
#ifndef TESTS_COMMON_PARAM_NAME_H
#define TESTS_COMMON_PARAM_NAME_H

#include <string>

namespace testname {

// "64 ms tail, 6 dB ERL" -> "64_ms_tail_6_dB_ERL".
inline std::string FromLabel(const char* label) {
  std::string out;
  for (const char* p = label; *p != '\0'; ++p) {
    const char c = *p;
    const bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (keep)
      out += c;
    else if (!out.empty() && out.back() != '_')
      out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? std::string("case") : out;
}

// Generator for parameters that carry their label in a `what` field.
struct ByWhat {
  template <class Info>
  std::string operator()(const Info& info) const {
    return FromLabel(info.param.what);
  }
};

}  // namespace testname

#endif  // TESTS_COMMON_PARAM_NAME_H
