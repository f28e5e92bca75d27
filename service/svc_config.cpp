/* Channel configuration file: keyword=value lines, read in order. Value lines
 * set current values; each channel line copies the current values into the
 * channels it names. */
#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "service/svc.h"

int32_t svc_config_line = 0;
int32_t svc_config_errors = 0;

namespace {

enum { LINE_BYTES = 256, LIST_MAX = SVC_MAX_CHANNELS };

struct CurrentValues {
  int32_t tail_length;
  int32_t default_erl;
  int32_t anr_enable;
  int32_t anr_ratio;
  int32_t anr_segregation;
};

CurrentValues g_current;
FILE* g_err = nullptr;

using Handler = int (*)(SvcChannel*, const char*, char*);
struct Keyword {
  const char* name;
  Handler handler;
};
const Keyword kKeywords[] = {
    {"taillength", svc_config_set_value},     {"defaulterl", svc_config_set_value},
    {"anrratio", svc_config_set_value},       {"anrsegregation", svc_config_set_value},
    {"anr", svc_config_set_value},            {"channel", svc_config_apply_channels},
    {"channels", svc_config_apply_channels},
};

bool trimmable(char c) { return static_cast<int8_t>(c) <= 32; }

__attribute__((format(printf, 1, 2))) void config_error(const char* fmt, ...) {
  FILE* out = g_err ? g_err : stderr;
  fprintf(out, "line %d: ", svc_config_line);
  va_list ap;
  va_start(ap, fmt);
  vfprintf(out, fmt, ap);
  va_end(ap);
  fflush(out);
  svc_config_errors++;
}

/* A decimal (base 10) or C-notation (base 0) integer at the start of text,
 * as sscanf would read it. false when no number is there; a number beyond
 * int32 is saturated and flagged so the caller's range check fails. */
bool parse_int(const char* text, int base, int32_t* out, bool* overflow) {
  errno = 0;
  char* end = nullptr;
  long v = strtol(text, &end, base);
  if (end == text) return false;
  bool over = errno == ERANGE || v > INT32_MAX || v < INT32_MIN;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *out = static_cast<int32_t>(v);
  if (overflow) *overflow = over;
  return true;
}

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

int32_t* current_slot(const char* keyword) {
  if (strcasecmp(keyword, "taillength") == 0) return &g_current.tail_length;
  if (strcasecmp(keyword, "defaulterl") == 0) return &g_current.default_erl;
  if (strcasecmp(keyword, "anrratio") == 0) return &g_current.anr_ratio;
  return &g_current.anr_segregation;
}

}  // namespace

bool svc_decimal(const char* text, int32_t* value) {
  const bool negative = text[0] == '-';
  const char* p = negative ? text + 1 : text;
  if (*p == '\0') return false;
  int64_t v = 0;
  for (; *p != '\0'; p++) {
    if (*p < '0' || *p > '9') return false;
    if (v <= INT32_MAX) v = v * 10 + (*p - '0');
  }
  if (v > INT32_MAX) v = INT32_MAX;
  *value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

void svc_channel_defaults(SvcChannel* ch) {
  ch->tail_length = 64;
  ch->default_erl = 9;
  ch->anr_enable = 0;
  ch->anr_ratio = 12;
  ch->anr_segregation = 18;
}

void svc_trim_right(char* text) {
  size_t n = strlen(text);
  while (n > 0 && trimmable(text[n - 1])) text[--n] = '\0';
}

int svc_split_args(char* text, char** items, int max_items, char separator) {
  int count = 1;
  items[0] = text;
  char* p = text;
  while ((p = strchr(p, separator)) != nullptr) {
    *p++ = '\0';
    while (*p != '\0' && trimmable(*p)) p++;
    if (*p == '\0') break;
    if (count >= max_items) return -1;
    items[count++] = p;
    svc_trim_right(p);
    items[count] = nullptr;
  }
  return count;
}

int svc_config_set_value(SvcChannel* /*records*/, const char* keyword, char* value) {
  char* items[2] = {nullptr, nullptr};
  if (svc_split_args(value, items, 1, ',') < 0)
    config_error("Keyword '%s' takes exactly one value.\n", keyword);
  const char* item = items[0];

  if (strcasecmp(keyword, "anr") == 0) {
    char word[LINE_BYTES];
    if (sscanf(item, "%255s", word) != 1) {
      config_error("Invalid value '%s' for 'anr', should be 'yes' or 'no'.\n", item);
      return -1;
    }
    g_current.anr_enable = strcasecmp(word, "yes") == 0 ? 1 : 0;
    return 0;
  }

  int32_t v = 0;
  bool overflow = false;
  if (!parse_int(item, 10, &v, &overflow)) {
    config_error("Invalid value '%s', should be a number > 0.\n", item);
    return -1;
  }
  int rc = 0;
  if (overflow || !valid_value(keyword, v)) {
    config_error(invalid_message(keyword), item);
    rc = -1;
  }
  *current_slot(keyword) = v;
  return rc;
}

int svc_parse_channel_list(int32_t* selection, char* value) {
  char* items[LIST_MAX + 1] = {};
  int count = svc_split_args(value, items, LIST_MAX, ',');
  if (count < 0) {
    config_error("Too many arguments...  Max is %d\n", LIST_MAX);
    return -1;
  }
  for (int i = 0; i < count; i++) {
    const char* item = items[i];
    if (strchr(item, '-') != nullptr) {
      char copy[LINE_BYTES];
      snprintf(copy, sizeof copy, "%s", item);
      char* parts[3] = {};
      if (svc_split_args(copy, parts, 2, '-') != 2) {
        config_error("Syntax error in range '%s'.  Should be <val1>-<val2>.\n", item);
        return -1;
      }
      int32_t start = 0, end = 0;
      bool over = false;
      if (!parse_int(parts[0], 0, &start, &over)) {
        config_error("Syntax error.  Start of range '%s' should be a number from 1 to %d\n", item, LIST_MAX);
        return -1;
      }
      if (over || start < 1 || start > LIST_MAX) {
        config_error("Start of range '%s' must be between 1 and %d (not '%d')\n", item, LIST_MAX, start);
        return -1;
      }
      if (!parse_int(parts[1], 0, &end, &over)) {
        config_error("Syntax error.  End of range '%s' should be a number from 1 to %d\n", item, LIST_MAX);
        return -1;
      }
      if (over || end < 1 || end > LIST_MAX) {
        config_error("end of range '%s' must be between 1 and %d (not '%d')\n", item, LIST_MAX, end);
        return -1;
      }
      if (end < start) {
        config_error("Range '%s' should start before it ends\n", item);
        return -1;
      }
      for (int32_t c = start; c <= end; c++) selection[c] = 1;
    } else {
      int32_t c = 0;
      bool over = false;
      if (!parse_int(item, 0, &c, &over)) {
        config_error("Syntax error.  Channel should be a number from 1 to %d, not '%s'\n", LIST_MAX, item);
        return -1;
      }
      if (over || c < 1 || c > LIST_MAX) {
        config_error("Channel must be between 1 and %d (not '%d')\n", LIST_MAX, c);
        return -1;
      }
      selection[c] = 1;
    }
  }
  return count;
}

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

void svc_read_config(SvcContext* ctx, FILE* err) {
  g_err = err;
  g_current = CurrentValues{0, 0, 0, 12, 18};
  svc_config_line = 0;
  svc_config_errors = 0;
  char line[LINE_BYTES];
  for (;;) {
    errno = 0;
    if (fgets(line, sizeof line, ctx->config_file) == nullptr) {
      /* A failed read is not the end of the file: the rest would be lost. */
      if (ferror(ctx->config_file)) {
        const int e = errno;
        char eb[128];
        svc_config_line++;
        config_error("Read error (errno %d - %s)\n", e, svc_strerror(e, eb, sizeof eb));
      }
      break;
    }
    char* hash = strchr(line, '#');
    if (hash) *hash = '\0';
    svc_trim_right(line);
    svc_config_line++;
    if (line[0] == '\0') continue;

    char empty[1] = {'\0'};
    char* keyword = line;
    char* value = empty;
    char* eq = strchr(line, '=');
    if (eq) {
      *eq = '\0';
      char* v = eq + 1;
      while (*v != '\0' && trimmable(*v)) v++;
      value = v;
    }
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
  g_err = nullptr;
}
