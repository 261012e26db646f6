#include "json_line.h"

#include <cmath>
#include <cstdio>

#include "platform/text/utf.h"

std::string JsonString(std::string_view bytes) {
  // Bytes that are not UTF-8 (a file name in another encoding) are written
  // as the escapes of the lone surrogates that carry them (\udc80 ...
  // \udcff, see platform/text/utf.h), so the line stays valid UTF-8 and a
  // reader can tell the original bytes.
  const std::u16string units = Utf8ToUtf16(bytes);
  std::string out = "\"";
  std::size_t plain = 0;  // start of the run of units copied as they are
  auto flush = [&](std::size_t end) {
    out += Utf16ToUtf8(std::u16string_view(units).substr(plain, end - plain));
    plain = end + 1;
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    const char* escape = unit == u'"'    ? "\\\""
                         : unit == u'\\' ? "\\\\"
                         : unit == u'\n' ? "\\n"
                         : unit == u'\r' ? "\\r"
                         : unit == u'\t' ? "\\t"
                                         : nullptr;
    const bool coded = unit < 0x20 || (unit >= 0xDC80 && unit <= 0xDCFF);
    if (!escape && !coded) continue;
    flush(i);
    if (escape) {
      out += escape;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(unit));
      out += buf;
    }
  }
  if (plain < units.size()) flush(units.size());
  return out + "\"";
}

TJsonLine::TJsonLine(std::string_view event) : fText("{\"event\":" + JsonString(event)) {}

void TJsonLine::Key(std::string_view key) { fText += "," + JsonString(key) + ":"; }

TJsonLine& TJsonLine::Int(std::string_view key, std::int64_t value) {
  Key(key);
  fText += std::to_string(value);
  return *this;
}

TJsonLine& TJsonLine::Number(std::string_view key, double value) {
  Key(key);
  if (!std::isfinite(value)) {
    fText += "null";
    return *this;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", value);
  fText += buf;
  return *this;
}

TJsonLine& TJsonLine::Bool(std::string_view key, bool value) {
  Key(key);
  fText += value ? "true" : "false";
  return *this;
}

TJsonLine& TJsonLine::String(std::string_view key, std::string_view value) {
  Key(key);
  fText += JsonString(value);
  return *this;
}

TJsonLine& TJsonLine::Raw(std::string_view key, std::string_view json) {
  Key(key);
  fText += json;
  return *this;
}

void TJsonLine::Print() const {
  const std::string line = Text() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}
