/* Channel configuration file: keyword=value lines, read in order. Value lines
 * set current values; each channel line copies the current values into the
 * channels it names. */
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "service/svc.h"

// Counts the lines read so far; each error message is prefixed with it. svc_read_config resets it
// to zero, and a read error advances it so the message names the line that failed.
int32_t svc_config_line = 0;
// Each config_error call adds one, whether or not the line is still applied. A caller can check
// for a nonzero count after reading.
int32_t svc_config_errors = 0;

namespace {

enum { LIST_MAX = SVC_MAX_CHANNELS };

// The values that value lines set and channel lines copy. svc_read_config resets g_current to
// kDefaults before each file.
struct CurrentValues {
  int32_t tail_length;
  int32_t default_erl;
  int32_t anr_enable;
  int32_t anr_ratio;
  int32_t anr_segregation;
};

/* The channel defaults; a channel line before any value line gives them too. */
const CurrentValues kDefaults = {64, 9, 0, 12, 18};

CurrentValues g_current;
FILE* g_err = nullptr;

using Handler = int (*)(SvcChannel*, const char*, char*);
struct Keyword {
  const char* name;
  Handler handler;
};
// Searched in order and case-insensitively, so "ANR" and "anr" both match. Every value keyword
// shares one handler that picks its field by the keyword text, so a name added here must also be
// known to valid_value, invalid_message and current_slot.
const Keyword kKeywords[] = {
    {"taillength", svc_config_set_value},     {"defaulterl", svc_config_set_value},
    {"anrratio", svc_config_set_value},       {"anrsegregation", svc_config_set_value},
    {"anr", svc_config_set_value},            {"channel", svc_config_apply_channels},
    {"channels", svc_config_apply_channels},
};

/* Blanks and control characters; bytes from 0x80 up are not white space. */
bool trimmable(char c) { return static_cast<unsigned char>(c) <= 32; }
// Only space and tab, which is narrower than trimmable. A token keeps its inner control
// characters.
bool blank(char c) { return c == ' ' || c == '\t'; }

/* A message with every byte that is not printable ASCII shown as \xHH, so
 * a binary file does not reach the terminal raw. */
__attribute__((format(printf, 1, 2))) void config_error(const char* fmt, ...) {
  // With no error stream set (null), messages go to standard error.
  FILE* out = g_err ? g_err : stderr;
  va_list ap;
  va_start(ap, fmt);
  char* text = nullptr;
  // If formatting fails, len is negative and the buffer's content is unknown. Only the "line N: "
  // prefix is then printed, and free gets null.
  int len = vasprintf(&text, fmt, ap);
  va_end(ap);
  if (len < 0) {
    text = nullptr;
    len = 0;
  }
  fprintf(out, "line %d: ", svc_config_line);
  for (int i = 0; i < len; i++) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // Newline passes, so a message ends its own line. A bell byte 0x07 inside a quoted value
    // prints as the four characters \x07.
    if (b == '\n' || (b >= 0x20 && b < 0x7f))
      fputc(b, out);
    else
      fprintf(out, "\\x%02x", b);
  }
  free(text);
  fflush(out);
  svc_config_errors++;
}

// Parses [begin, end): an optional single minus, then one or more digits, with no blanks or plus
// sign. Too-large values saturate: "99999999999" reads as 2147483647, and "-99999999999" as
// -2147483647. "" and "-" fail.
bool decimal_range(const char* begin, const char* end, int32_t* value) {
  const bool negative = begin < end && *begin == '-';
  const char* p = negative ? begin + 1 : begin;
  if (p == end) return false;
  int64_t v = 0;
  for (; p < end; p++) {
    if (*p < '0' || *p > '9') return false;
    // Once v passes INT32_MAX, no more digits are added, so v*10 stays far inside int64.
    if (v <= INT32_MAX) v = v * 10 + (*p - '0');
  }
  if (v > INT32_MAX) v = INT32_MAX;
  *value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

/* A token without the blanks around it: its start, and its length. */
int token_span(const char** text) {
  // The text is not changed. The caller gets a pointer to the first non-blank byte and a length
  // that stops before trailing blanks, for printing with %.*s.
  const char* begin = *text;
  const char* end = begin + strlen(begin);
  while (begin < end && blank(*begin)) begin++;
  while (end > begin && blank(end[-1])) end--;
  *text = begin;
  return static_cast<int>(end - begin);
}

/* A whole decimal number, blanks around it allowed. */
bool decimal_token(const char* text, int32_t* value) {
  const int n = token_span(&text);
  return decimal_range(text, text + n, value);
}

// taillength allows 32, 48, …, 128; defaulterl allows -21 to 21 in steps of 3; anrratio allows 6,
// 12, 18 or 24. Any other keyword is checked as anrsegregation, from 1 to 30.
bool valid_value(const char* keyword, int32_t v) {
  if (strcasecmp(keyword, "taillength") == 0) return v >= 32 && v <= 128 && v % 16 == 0;
  if (strcasecmp(keyword, "defaulterl") == 0) return v >= -21 && v <= 21 && v % 3 == 0;
  if (strcasecmp(keyword, "anrratio") == 0) return v >= 6 && v <= 24 && v % 6 == 0;
  return v >= 1 && v <= 30; /* anrsegregation */
}

const char* invalid_message(const char* keyword) {
  if (strcasecmp(keyword, "taillength") == 0) return "Invalid value '%s' for tail length.\n";
  if (strcasecmp(keyword, "defaulterl") == 0) return "Invalid value '%s' for Default ERL.\n";
  if (strcasecmp(keyword, "anrratio") == 0) return "Invalid value '%s' for the ANR improvement ratio.\n";
  return "Invalid value '%s' for the ANR segregation factor.\n";
}

// Any keyword not listed falls to anr_segregation, as in valid_value. "anr" is handled before this
// is reached.
int32_t* current_slot(const char* keyword) {
  if (strcasecmp(keyword, "taillength") == 0) return &g_current.tail_length;
  if (strcasecmp(keyword, "defaulterl") == 0) return &g_current.default_erl;
  if (strcasecmp(keyword, "anrratio") == 0) return &g_current.anr_ratio;
  return &g_current.anr_segregation;
}

}  // namespace

// The whole string must be the number; unlike decimal_token, " 5" fails.
bool svc_decimal(const char* text, int32_t* value) { return decimal_range(text, text + strlen(text), value); }

// Always uses kDefaults, not the values the file has set so far.
void svc_channel_defaults(SvcChannel* ch) {
  ch->tail_length = kDefaults.tail_length;
  ch->default_erl = kDefaults.default_erl;
  ch->anr_enable = kDefaults.anr_enable;
  ch->anr_ratio = kDefaults.anr_ratio;
  ch->anr_segregation = kDefaults.anr_segregation;
}

// Strips trailing bytes up to 32 in place, newline included.
void svc_trim_right(char* text) {
  size_t n = strlen(text);
  while (n > 0 && trimmable(text[n - 1])) text[--n] = '\0';
}

// Splits in place by writing NULs over separators. Items after the first lose leading and trailing
// trimmable bytes; the first is left as it stands. Trailing text of only blanks ends the split:
// "3, " gives one item. "1,,2" gives "1", "" and "2". items needs max_items+1 slots because a null
// follows the last item. Returns -1 if there are more than max_items items.
int svc_split_args(char* text, char** items, int max_items, char separator) {
  int count = 1;
  items[0] = text;
  char* p = text;
  while ((p = strchr(p, separator)) != nullptr) {
    *p++ = '\0';
    while (*p != '\0' && trimmable(*p)) p++;
    if (*p == '\0') break;
    // The items found so far have already been cut by NULs.
    if (count >= max_items) return -1;
    items[count++] = p;
    svc_trim_right(p);
    items[count] = nullptr;
  }
  return count;
}

// Returns -1 on a bad value, though svc_read_config ignores the result. On extra values, the error
// is counted and the text before the first comma is still used.
int svc_config_set_value(SvcChannel* /*records*/, const char* keyword, char* value) {
  char* items[2] = {nullptr, nullptr};
  if (svc_split_args(value, items, 1, ',') < 0)
    config_error("Keyword '%s' takes exactly one value.\n", keyword);
  const char* item = items[0];

  if (strcasecmp(keyword, "anr") == 0) {
    /* The first word decides. */
    const char* word = item;
    while (*word != '\0' && trimmable(*word)) word++;
    // The first word is matched: "yes" in any case enables; "no", "yess" or "on" disable. n is
    // zero only for an empty first item, as in "anr=,yes".
    const size_t n = strcspn(word, " \t");
    if (n == 0) {
      config_error("Invalid value '%s' for 'anr', should be 'yes' or 'no'.\n", item);
      return -1;
    }
    g_current.anr_enable = n == 3 && strncasecmp(word, "yes", 3) == 0 ? 1 : 0;
    return 0;
  }

  int32_t v = 0;
  // Blanks around the number are allowed: " 12 " reads, "1 2" fails.
  if (!decimal_token(item, &v)) {
    config_error("Invalid value '%s', should be a number > 0.\n", item);
    return -1;
  }
  int rc = 0;
  // An invalid value is reported yet still stored. The error count then records the failure.
  if (!valid_value(keyword, v)) {
    config_error(invalid_message(keyword), item);
    rc = -1;
  }
  *current_slot(keyword) = v;
  return rc;
}

// Marks selection[c] for each listed channel, 1 to LIST_MAX, so selection needs LIST_MAX+1 entries
// with index 0 unused. Returns the item count, or -1 at the first bad item; earlier items stay
// marked, but the caller applies nothing then.
int svc_parse_channel_list(int32_t* selection, char* value) {
  char* items[LIST_MAX + 1] = {};
  // More than LIST_MAX items fails even if some repeat.
  int count = svc_split_args(value, items, LIST_MAX, ',');
  if (count < 0) {
    config_error("Too many arguments...  Max is %d\n", LIST_MAX);
    return -1;
  }
  for (int i = 0; i < count; i++) {
    const char* item = items[i];
    // Any minus makes a range: "-3" splits into "" and "3" and is reported as a bad start.
    if (strchr(item, '-') != nullptr) {
      // A copy is split, so the messages can still show the item whole. If strdup fails, n is 0
      // and the item is reported as a syntax error.
      char* copy = strdup(item);
      char* parts[3] = {};
      // At most two parts: "1-2-3" makes n -1 and is a syntax error.
      const int n = copy ? svc_split_args(copy, parts, 2, '-') : 0;
      int32_t start = 0, end = 0;
      const bool start_number = n == 2 && decimal_token(parts[0], &start);
      const bool end_number = n == 2 && decimal_token(parts[1], &end);
      /* A number out of range is shown as written, not as it was read
       * (a number past the int32 range reads as the largest). */
      const char* start_text = n == 2 ? parts[0] : "";
      const char* end_text = n == 2 ? parts[1] : "";
      const int start_len = token_span(&start_text), end_len = token_span(&end_text);
      int rc = 0;
      // Only the first failed check is reported.
      if (n != 2) {
        config_error("Syntax error in range '%s'.  Should be <val1>-<val2>.\n", item);
        rc = -1;
      } else if (!start_number) {
        config_error("Syntax error.  Start of range '%s' should be a number from 1 to %d\n", item, LIST_MAX);
        rc = -1;
      } else if (start < 1 || start > LIST_MAX) {
        config_error("Start of range '%s' must be between 1 and %d (not '%.*s')\n", item, LIST_MAX, start_len,
                     start_text);
        rc = -1;
      } else if (!end_number) {
        config_error("Syntax error.  End of range '%s' should be a number from 1 to %d\n", item, LIST_MAX);
        rc = -1;
      } else if (end < 1 || end > LIST_MAX) {
        config_error("end of range '%s' must be between 1 and %d (not '%.*s')\n", item, LIST_MAX, end_len, end_text);
        rc = -1;
      }
      free(copy);
      if (rc != 0) return rc;
      // "8-3" fails; "3-3" selects channel 3 alone.
      if (end < start) {
        config_error("Range '%s' should start before it ends\n", item);
        return -1;
      }
      for (int32_t c = start; c <= end; c++) selection[c] = 1;
    } else {
      int32_t c = 0;
      if (!decimal_token(item, &c)) {
        config_error("Syntax error.  Channel should be a number from 1 to %d, not '%s'\n", LIST_MAX, item);
        return -1;
      }
      if (c < 1 || c > LIST_MAX) {
        const char* text = item;
        const int len = token_span(&text);
        config_error("Channel must be between 1 and %d (not '%.*s')\n", LIST_MAX, len, text);
        return -1;
      }
      selection[c] = 1;
    }
  }
  return count;
}

// Copies the current values into records[c-1] for each selected channel. The list is checked
// against LIST_MAX, not the -c count, so records must hold LIST_MAX entries.
int svc_config_apply_channels(SvcChannel* records, const char* /*keyword*/, char* value) {
  int32_t selection[LIST_MAX + 1] = {};
  if (svc_parse_channel_list(selection, value) <= 0) return -1;
  for (int c = 1; c <= LIST_MAX; c++) {
    if (!selection[c]) continue;
    SvcChannel* ch = &records[c - 1];
    ch->tail_length = g_current.tail_length;
    ch->default_erl = g_current.default_erl;
    ch->anr_enable = g_current.anr_enable;
    ch->anr_ratio = g_current.anr_ratio;
    ch->anr_segregation = g_current.anr_segregation;
  }
  return 0;
}

// Resets the counters and current values, then handles each line in order. A bad line is counted
// and reading goes on, until end of file or a read error.
void svc_read_config(SvcContext* ctx, FILE* err) {
  g_err = err;
  g_current = kDefaults;
  svc_config_line = 0;
  svc_config_errors = 0;
  /* Each line is read whole, however long: a part of a line is never taken
   * for a line of its own. */
  char* line = nullptr;
  size_t capacity = 0;
  for (;;) {
    errno = 0;
    const ssize_t got = getline(&line, &capacity, ctx->config_file);
    if (got < 0) {
      /* A failed read is not the end of the file: the rest would be lost. */
      if (ferror(ctx->config_file)) {
        const int e = errno;
        char eb[128];
        svc_config_line++;
        config_error("Read error (errno %d - %s)\n", e, svc_strerror(e, eb, sizeof eb));
      }
      break;
    }
    svc_config_line++;
    // A comment begins at the first '#' anywhere on the line, even inside a value.
    const char* hash = static_cast<const char*>(memchr(line, '#', static_cast<size_t>(got)));
    const size_t text_len = hash ? static_cast<size_t>(hash - line) : static_cast<size_t>(got);
    /* Keywords and values are ASCII text: a zero byte or a byte from 0x80
     * up (a no-break space, a binary file) makes the line an error rather
     * than being cut off or read as white space. Comments may hold any. */
    size_t bad = 0;
    while (bad < text_len && line[bad] != '\0' && static_cast<unsigned char>(line[bad]) < 0x80) bad++;
    if (bad < text_len) {
      config_error("Byte 0x%02x at column %d is not ASCII text; the line is not read.\n",
                   static_cast<unsigned char>(line[bad]), static_cast<int>(bad) + 1);
      continue;
    }
    // The text is cut at the '#', then trimmed, which also drops the newline.
    line[text_len] = '\0';
    svc_trim_right(line);
    if (line[0] == '\0') continue;

    char empty[1] = {'\0'};
    char* keyword = line;
    char* value = empty;
    // Only the first '=' splits, so later ones stay in the value.
    char* eq = strchr(line, '=');
    if (eq) {
      *eq = '\0';
      char* v = eq + 1;
      while (*v != '\0' && trimmable(*v)) v++;
      value = v;
    }
    // The keyword is still looked up with an empty value. A bare "anr" line gives this error and
    // then a second one from its handler, so the line counts twice.
    if (!eq || value[0] == '\0') {
      config_error("Syntax error.  Should be <keyword>=<value>\n");
      value = empty;
    } else {
      svc_trim_right(keyword);
    }

    const Keyword* match = nullptr;
    for (const Keyword& k : kKeywords)
      if (strcasecmp(keyword, k.name) == 0) {
        match = &k;
        break;
      }
    if (match)
      match->handler(ctx->channel_records, keyword, value);
    else
      config_error("Unknown keyword '%s'\n", keyword);
  }
  free(line);
  g_err = nullptr;
}
