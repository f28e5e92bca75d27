/* The configuration reader, by a table of files: channel values, error
 * messages (exact, with their line numbers) and error counts. */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/service/svc_test_util.h"

using namespace svctest;

namespace {

using Values = std::array<int32_t, 5>; /* tail, ERL, anr, ratio, segregation */
// Order: tail length, default ERL, ANR flag, ANR ratio, segregation. Every channel holds these
// until a channel line assigns it values.
const Values kDefaults = {64, 9, 0, 12, 18};

// One channel's values after reading. Any channel not listed in a case must still hold kDefaults.
struct Expect {
  int channel; /* 1-based */
  Values v;
};

struct Case {
  const char* name;
  std::string text;
  std::string messages; /* everything written to standard error */
  std::vector<Expect> channels; /* channels not listed keep the defaults */
};

// Captured error text, the global error count after the read, and the values of every channel,
// 0-based.
struct ReadResult {
  std::string err;
  int errors;
  std::array<Values, SVC_MAX_CHANNELS> values;
};

// Reads text through a fresh context whose channels all start at the defaults. The file is read
// from memory with fmemopen, and standard error is captured with open_memstream. buf and len are
// only complete after fclose(err), so the text is copied after that and then freed.
ReadResult read_config(const std::string& text) {
  ReadResult r{};
  SvcSetup setup = svc_default_setup();
  SvcContext* ctx = new_context(&setup);
  for (SvcChannel& ch : ctx->channel_records) svc_channel_defaults(&ch);
  // The stream is opened for reading only, so the const_cast text is never written.
  ctx->config_file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  char* buf = nullptr;
  size_t len = 0;
  FILE* err = open_memstream(&buf, &len);
  svc_read_config(ctx, err);
  fclose(err);
  fclose(ctx->config_file);
  r.err.assign(buf, len);
  free(buf);
  // The count is global, so it is read right after this call and before another read can change
  // it.
  r.errors = svc_config_errors;
  for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
    const SvcChannel& ch = ctx->channel_records[c];
    r.values[static_cast<size_t>(c)] = {ch.tail_length, ch.default_erl, ch.anr_enable, ch.anr_ratio,
                                        ch.anr_segregation};
  }
  free_context(ctx);
  return r;
}

int count_lines(const std::string& s) {
  int n = 0;
  for (size_t p = 0; (p = s.find("line ", p)) != std::string::npos; p += 5)
    if (p == 0 || s[p - 1] == '\n') n++;
  return n;
}

TEST(ServiceConfig, FilesGiveTheirValuesAndMessages) {
  const std::string long_line = "taillength=32" + std::string(287, ' ') + "\n";
  /* A comment that fills the old 256-byte line buffer, with text after it. */
  const char zero_line[] = "taillength=4\0" "8\nchannel=1\n";
  // 255 comment bytes come before the keyword, so the keyword lies past a 256-byte buffer yet must
  // still be treated as comment.
  const std::string long_comment = "#" + std::string(254, 'c') + "taillength=32\n";
  // In each case the messages are the exact standard-error text. A line that fails changes no
  // channel, so only channels given new values are listed.
  const Case cases[] = {
      {"order matters", "taillength=128\ndefaulterl=-6\nanr=yes\nchannels=1-4,7\ntaillength=32\nchannel=8\n", "",
       {{1, {128, -6, 1, 12, 18}},
        {2, {128, -6, 1, 12, 18}},
        {3, {128, -6, 1, 12, 18}},
        {4, {128, -6, 1, 12, 18}},
        {7, {128, -6, 1, 12, 18}},
        {8, {32, -6, 1, 12, 18}}}},
      /* Before any value line the current values are the defaults, so a
       * channel line there cannot hand a channel a tail length of 0. */
      {"channel line first gives the defaults", "channel=2\ntaillength=32\nchannel=3\n", "",
       {{2, {64, 9, 0, 12, 18}}, {3, {32, 9, 0, 12, 18}}}},
      {"keywords in any case", "TailLength=48\nDEFAULTERL=3\nAnrRatio=24\nanrSEGREGATION=30\nCHANNELS=16\n", "",
       {{16, {48, 3, 0, 24, 30}}}},
      {"blank before keyword", " taillength=64\n", "line 1: Unknown keyword ' taillength'\n", {}},
      {"anr words", "taillength=32\nanr=yes\nchannel=1\nanr=no\nchannel=2\nanr=YES\nchannel=3\nanr=1\nchannel=4\n"
                    "anr=off\nchannel=5\n",
       "",
       {{1, {32, 9, 1, 12, 18}},
        {2, {32, 9, 0, 12, 18}},
        {3, {32, 9, 1, 12, 18}},
        {4, {32, 9, 0, 12, 18}},
        {5, {32, 9, 0, 12, 18}}}},
      {"empty anr", "anr=\n",
       "line 1: Syntax error.  Should be <keyword>=<value>\n"
       "line 1: Invalid value '' for 'anr', should be 'yes' or 'no'.\n",
       {}},
      /* A number is a whole decimal token: nothing of a malformed one is taken. */
      {"malformed numbers",
       "taillength=64ms\ntaillength=64abc\ntaillength=64.9\ntaillength=0x40\ntaillength=+64\ndefaulterl=6 3\n"
       "channel=1\n",
       "line 1: Invalid value '64ms', should be a number > 0.\n"
       "line 2: Invalid value '64abc', should be a number > 0.\n"
       "line 3: Invalid value '64.9', should be a number > 0.\n"
       "line 4: Invalid value '0x40', should be a number > 0.\n"
       "line 5: Invalid value '+64', should be a number > 0.\n"
       "line 6: Invalid value '6 3', should be a number > 0.\n",
       {{1, {64, 9, 0, 12, 18}}}},
      {"malformed channel numbers", "channels=1x\nchannels=1 2\nchannel=0x10\nchannel=3-4x\nchannel=1.5-2\n",
       "line 1: Syntax error.  Channel should be a number from 1 to 16, not '1x'\n"
       "line 2: Syntax error.  Channel should be a number from 1 to 16, not '1 2'\n"
       "line 3: Syntax error.  Channel should be a number from 1 to 16, not '0x10'\n"
       "line 4: Syntax error.  End of range '3-4x' should be a number from 1 to 16\n"
       "line 5: Syntax error.  Start of range '1.5-2' should be a number from 1 to 16\n",
       {}},
      {"channel numbers are decimal", "taillength=32\nchannel=08,010\ntaillength=48\nchannel=1 - 2\n", "",
       {{8, {32, 9, 0, 12, 18}}, {10, {32, 9, 0, 12, 18}}, {1, {48, 9, 0, 12, 18}}, {2, {48, 9, 0, 12, 18}}}},
      {"one value only", "taillength=64,128\nchannel=1\n", "line 1: Keyword 'taillength' takes exactly one value.\n",
       {{1, {64, 9, 0, 12, 18}}}},
      {"empty list item", "taillength=32\nchannel=1,,2\n",
       "line 2: Syntax error.  Channel should be a number from 1 to 16, not ''\n", {}},
      {"trailing comma", "taillength=32\nchannel=1,2,\n", "", {{1, {32, 9, 0, 12, 18}}, {2, {32, 9, 0, 12, 18}}}},
      {"list blanks", "taillength=32\nchannel= 3 , 4\n", "", {{3, {32, 9, 0, 12, 18}}, {4, {32, 9, 0, 12, 18}}}},
      {"range backwards", "channel=5-3\n", "line 1: Range '5-3' should start before it ends\n", {}},
      {"range without start", "channel=-3\n",
       "line 1: Syntax error.  Start of range '-3' should be a number from 1 to 16\n", {}},
      {"range without end", "channel=3-\n", "line 1: Syntax error in range '3-'.  Should be <val1>-<val2>.\n", {}},
      {"range of three", "channel=1-2-3\n", "line 1: Syntax error in range '1-2-3'.  Should be <val1>-<val2>.\n",
       {}},
      {"range start out", "channel=0-3\n", "line 1: Start of range '0-3' must be between 1 and 16 (not '0')\n", {}},
      {"range end not number", "channel=1-x\n",
       "line 1: Syntax error.  End of range '1-x' should be a number from 1 to 16\n", {}},
      {"range end out", "channel=2-17\n", "line 1: end of range '2-17' must be between 1 and 16 (not '17')\n", {}},
      {"one-channel range", "taillength=96\nchannel=9-9\n", "", {{9, {96, 9, 0, 12, 18}}}},
      {"channel out", "channel=17\n", "line 1: Channel must be between 1 and 16 (not '17')\n", {}},
      /* Numbers out of range are shown as written, also past the int32 range. */
      {"numbers out of range as written", "channels=4294967297\nchannel= 2147483648 \nchannel=-5\nchannel=99999999999-3\n"
       "channel=1- 4294967297\n",
       "line 1: Channel must be between 1 and 16 (not '4294967297')\n"
       "line 2: Channel must be between 1 and 16 (not '2147483648')\n"
       "line 3: Syntax error.  Start of range '-5' should be a number from 1 to 16\n"
       "line 4: Start of range '99999999999-3' must be between 1 and 16 (not '99999999999')\n"
       "line 5: end of range '1- 4294967297' must be between 1 and 16 (not '4294967297')\n",
       {}},
      {"channel not number", "channel=x\n",
       "line 1: Syntax error.  Channel should be a number from 1 to 16, not 'x'\n", {}},
      {"too many items", "channel=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,1\n",
       "line 1: Too many arguments...  Max is 16\n", {}},
      {"failed list changes nothing", "taillength=32\nchannel=1,x\n",
       "line 2: Syntax error.  Channel should be a number from 1 to 16, not 'x'\n", {}},
      {"comment ends the line", "# header\n\ntaillength=80 # tail\nchannel=1 # first\n", "",
       {{1, {80, 9, 0, 12, 18}}}},
      {"keyword alone", "taillength\n",
       "line 1: Syntax error.  Should be <keyword>=<value>\n"
       "line 1: Invalid value '', should be a number > 0.\n",
       {}},
      {"blank before empty value", "taillength =\n",
       "line 1: Syntax error.  Should be <keyword>=<value>\nline 1: Unknown keyword 'taillength '\n", {}},
      {"blanks around value", "taillength=   112   \nchannel=1\n", "", {{1, {112, 9, 0, 12, 18}}}},
      {"ranges of values",
       "taillength=20\ntaillength=136\ntaillength=72\ndefaulterl=22\ndefaulterl=20\nanrratio=10\nanrratio=30\n"
       "anrsegregation=0\nanrsegregation=31\ntaillength=99999999999999999999\ndefaulterl=-24\n",
       "line 1: Invalid value '20' for tail length.\n"
       "line 2: Invalid value '136' for tail length.\n"
       "line 3: Invalid value '72' for tail length.\n"
       "line 4: Invalid value '22' for Default ERL.\n"
       "line 5: Invalid value '20' for Default ERL.\n"
       "line 6: Invalid value '10' for the ANR improvement ratio.\n"
       "line 7: Invalid value '30' for the ANR improvement ratio.\n"
       "line 8: Invalid value '0' for the ANR segregation factor.\n"
       "line 9: Invalid value '31' for the ANR segregation factor.\n"
       "line 10: Invalid value '99999999999999999999' for tail length.\n"
       "line 11: Invalid value '-24' for Default ERL.\n",
       {}},
      {"edges of values", "taillength=128\ndefaulterl=-21\nanrratio=6\nanrsegregation=1\nchannel=1\n"
                          "defaulterl=21\nanrsegregation=30\nchannel=2\n",
       "", {{1, {128, -21, 0, 6, 1}}, {2, {128, 21, 0, 6, 30}}}},
      {"not a number", "defaulterl=abc\n", "line 1: Invalid value 'abc', should be a number > 0.\n", {}},
      /* Lines are read whole, however long. */
      {"long line is one line", long_line + "bogus=1\n", "line 2: Unknown keyword 'bogus'\n", {}},
      {"long comment is all comment", long_comment + "channel=1\n", "", {{1, {64, 9, 0, 12, 18}}}},
      {"long value line", "taillength=48\nchannels=" + std::string(400, ' ') + "3,4\n", "",
       {{3, {48, 9, 0, 12, 18}}, {4, {48, 9, 0, 12, 18}}}},
      {"long list", "channels=" + std::string(300, '1') + ",2\n",
       "line 1: Channel must be between 1 and 16 (not '" + std::string(300, '1') + "')\n", {}},
      /* Keywords and values are ASCII: other bytes are errors, not blanks,
       * and are shown escaped; comments may hold them. */
      {"bytes beyond ASCII", "taillength\xa0=128\nchannels=1\xff\ntaillength=48 # caf\xc3\xa9\nchannel=2\n",
       "line 1: Byte 0xa0 at column 11 is not ASCII text; the line is not read.\n"
       "line 2: Byte 0xff at column 11 is not ASCII text; the line is not read.\n",
       {{2, {48, 9, 0, 12, 18}}}},
      {"zero byte", std::string(zero_line, sizeof zero_line - 1),
       "line 1: Byte 0x00 at column 13 is not ASCII text; the line is not read.\n", {{1, {64, 9, 0, 12, 18}}}},
      {"control bytes shown escaped", "\x1b[2Jkey\x07x=1\n", "line 1: Unknown keyword '\\x1b[2Jkey\\x07x'\n", {}},
      {"line numbers count every line", "\n# c\n\nbogus=1\n", "line 4: Unknown keyword 'bogus'\n", {}},
      {"no equals", "hello world\n",
       "line 1: Syntax error.  Should be <keyword>=<value>\nline 1: Unknown keyword 'hello world'\n", {}},
      {"control bytes trimmed", "taillength=64\r\nchannel=1\r\n", "", {{1, {64, 9, 0, 12, 18}}}},
  };
  // For each case, the error text, the error count and all 16 channels are checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult r = read_config(c.text);
    EXPECT_EQ(r.err, c.messages);
    // The error count must match the number of message lines, so each message line is one counted
    // error.
    EXPECT_EQ(r.errors, count_lines(c.messages));
    for (int ch = 1; ch <= SVC_MAX_CHANNELS; ch++) {
      // Channels not named by the case must still hold the defaults.
      Values want = kDefaults;
      for (const Expect& e : c.channels)
        if (e.channel == ch) want = e.v;
      EXPECT_EQ(r.values[static_cast<size_t>(ch - 1)], want) << "channel " << ch;
    }
  }
}

// The example file is located from this source's path, and must read with no errors. Channels 1 to
// 14 keep the defaults, while 15 and 16 get tail 128 with ANR on.
TEST(ServiceConfig, ExampleFileIsValid) {
  std::string src = __FILE__;
  src = src.substr(0, src.rfind("/tests/service/")) + "/service/examples/kelvrad.conf";
  const std::string text = read_file(src);
  ASSERT_FALSE(text.empty()) << src;
  ReadResult r = read_config(text);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.errors, 0);
  for (int c = 0; c < 14; c++) EXPECT_EQ(r.values[static_cast<size_t>(c)], (Values{64, 9, 0, 12, 18})) << c;
  for (int c = 14; c < 16; c++) EXPECT_EQ(r.values[static_cast<size_t>(c)], (Values{128, 9, 1, 12, 18})) << c;
}

// From the table: a leading blank before an item is dropped, and blanks at the very end are
// trimmed. A blank before a separator is kept, as in "a ". An empty middle item counts but an
// empty last one does not, and an empty string is one empty item. More items than max gives -1.
TEST(ServiceConfig, SplitArgs) {
  struct Case {
    const char* text;
    int max;
    char sep;
    int result;
    std::vector<std::string> items;
  } cases[] = {
      {"a", 4, ',', 1, {"a"}},
      {"a,b,c", 4, ',', 3, {"a", "b", "c"}},
      {"a , b  ", 4, ',', 2, {"a ", "b"}},
      {"a,,b", 4, ',', 3, {"a", "", "b"}},
      {"a,b,", 4, ',', 2, {"a", "b"}},
      {"a,   ", 4, ',', 1, {"a"}},
      {"a,b,c", 2, ',', -1, {}},
      {"a,b", 1, ',', -1, {}},
      {"3-5", 2, '-', 2, {"3", "5"}},
      {"", 2, ',', 1, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string buf = c.text;
    // One slot more than max, since the split may write past the last accepted item.
    std::vector<char*> items(static_cast<size_t>(c.max) + 1, nullptr);
    int n = svc_split_args(buf.data(), items.data(), c.max, c.sep);
    EXPECT_EQ(n, c.result);
    if (n > 0) {
      ASSERT_EQ(static_cast<size_t>(n), c.items.size());
      for (int i = 0; i < n; i++) EXPECT_EQ(std::string(items[static_cast<size_t>(i)]), c.items[static_cast<size_t>(i)]);
    }
  }
}

// Only blanks and control bytes 0x01-0x1f are stripped from the end. Bytes of 0x80 and above, such
// as 0xa0 or UTF-8, are kept, as are inner blanks.
TEST(ServiceConfig, TrimRightRemovesBlanksAndControlBytesOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {{"abc \t\r\n", "abc"}, {"abc\x01\x1f ", "abc"}, {"abc\xc3\xa9", "abc\xc3\xa9"}, {"abc\xa0", "abc\xa0"},
               {"  ", ""}, {"a b", "a b"}};
  for (const Case& c : cases) {
    std::string s = c.in;
    svc_trim_right(s.data());
    EXPECT_EQ(std::string(s.c_str()), c.out);
  }
}

}  // namespace
