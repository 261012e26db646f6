/*
 * Parses lumora-play's command line into TPlayOptions and decides whether the given names are
 * played alone or through the playlist. ParsePlayOptions walks the arguments once; options that
 * take a value consume the next argument through the value helper, and number adds an integer
 * check on top of it. Each range check sets the error text, and the parser returns nullopt at the
 * first bad argument. Arguments that are not options, a lone "-" included, become names, and at
 * least one name is required unless --help was given.
 */
#include "play_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

// Printed by the caller; the ranges it states are the ones ParsePlayOptions enforces.
const char kPlayUsage[] =
    "usage: lumora-play [options] FILE|URL\n"
    "       lumora-play [options] NAME... (files, folders, M3U lists)\n"
    "Plays the file to its end and prints one JSON object per line for every\n"
    "notification of the player, then a summary. Several names, a folder or an\n"
    "M3U list play through the playlist, as the main window plays them: an\n"
    "\"item\" line and a summary for every item started, until the playlist\n"
    "has nothing more to play.\n"
    "  --shuffle           play the list in random order\n"
    "  --loop              repeat the list (end the run with --for)\n"
    "  --for MS            stop after MS milliseconds of playback\n"
    "  --seek MS[@AT]      seek to MS before playback, or when AT ms have played\n"
    "  --volume N          volume 1 ... 100\n"
    "  --mute              mute\n"
    "  --eq BAND=VALUE     equalizer band 0 ... 9 to 0 ... 200 (100 flat; repeatable)\n"
    "  --eq-on             switch the equalizer on\n"
    "  --booster           switch the sound booster on\n"
    "  --track N           enable stream N of the file's stream table\n"
    "  --fill MODE         display mode 0 ... 3\n"
    "  --untimed           render as fast as possible (benchmarks)\n"
    "  --headless          no window even where a display exists\n"
    "  --filters DIR       folder of the decoder modules\n"
    "Audio goes to LUMORA_AUDIO_OUT (default, null, wav:PATH).\n";

namespace {

// The whole string must be a number: "12ms", "+5", "" and values outside int all fail.
bool ToInt(const std::string& s, int& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// Only the last four characters are compared, case-insensitively, so "list.M3U" matches but
// "list.m3u8" does not.
bool IsM3uName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".m3u";
}

}  // namespace

// One plain name plays alone: "song.mp3" gives false, while "a.mp3 b.mp3", a folder, "x.m3u" or
// --shuffle/--loop give true; the error_code overload turns a missing path into false instead of
// an exception.
bool PlaysList(const TPlayOptions& options) {
  if (options.names.size() != 1 || options.shuffle || options.loop) return true;
  std::error_code ec;
  return std::filesystem::is_directory(options.names[0], ec) || IsM3uName(options.names[0]);
}

std::optional<TPlayOptions> ParsePlayOptions(const std::vector<std::string>& args,
                                             std::string& error) {
  TPlayOptions o;
  // Advances i past the value so the main loop skips it; the next argument is taken even if it
  // looks like an option, so "--filters --mute" sets filtersPath to "--mute".
  auto value = [&](std::size_t& i, const std::string& name) -> std::optional<std::string> {
    if (i + 1 >= args.size()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    return args[++i];
  };
  auto number = [&](std::size_t& i, const std::string& name) -> std::optional<int> {
    auto v = value(i, name);
    if (!v) return std::nullopt;
    int n = 0;
    if (!ToInt(*v, n)) {
      error = name + ": not a number: " + *v;
      return std::nullopt;
    }
    return n;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Parsing continues after --help, so later errors are still reported; help only lifts the need
    // for a name.
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--for") {
      auto n = number(i, a);
      if (!n) return std::nullopt;
      if (*n < 0) {
        error = "--for: the time must not be negative";
        return std::nullopt;
      }
      // Zero is accepted.
      o.playFor = *n;
    } else if (a == "--seek") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      TSeekRequest r;
      // "5000@2000" seeks to 5000 ms once 2000 ms have played; "5000" has no '@', substr(0, npos)
      // takes the whole string, and at stays -1. The target itself may be negative; AT may not.
      const auto at = v->find('@');
      if (!ToInt(v->substr(0, at), r.target) ||
          (at != std::string::npos && (!ToInt(v->substr(at + 1), r.at) || r.at < 0))) {
        error = "--seek: expected MS or MS@AT: " + *v;
        return std::nullopt;
      }
      o.seeks.push_back(r);
    } else if (a == "--volume") {
      auto n = number(i, a);
      if (!n) return std::nullopt;
      if (*n < 1 || *n > 100) {
        error = "--volume: the volume must be 1 ... 100";
        return std::nullopt;
      }
      o.volume = *n;
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--eq") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      const auto eq = v->find('=');
      int band = 0;
      int gain = 0;
      if (eq == std::string::npos || !ToInt(v->substr(0, eq), band) ||
          !ToInt(v->substr(eq + 1), gain) || band < 0 || band > 9) {
        error = "--eq: expected BAND=VALUE with a band 0 ... 9: " + *v;
        return std::nullopt;
      }
      if (gain < 0 || gain > 200) {
        error = "--eq: the value must be 0 ... 200: " + *v;
        return std::nullopt;
      }
      // Repeated --eq options accumulate in order.
      o.eq.emplace_back(band, gain);
    } else if (a == "--eq-on") {
      o.eqOn = true;
    } else if (a == "--booster") {
      o.booster = true;
    } else if (a == "--track") {
      auto n = number(i, a);
      if (!n) return std::nullopt;
      if (*n < 0) {
        error = "--track: the stream number must not be negative";
        return std::nullopt;
      }
      o.track = *n;
    } else if (a == "--fill") {
      auto n = number(i, a);
      if (!n) return std::nullopt;
      if (*n < 0 || *n > 3) {
        error = "--fill: the mode must be 0 ... 3";
        return std::nullopt;
      }
      o.fill = *n;
    } else if (a == "--untimed") {
      o.untimed = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--shuffle") {
      o.shuffle = true;
    } else if (a == "--loop") {
      o.loop = true;
    } else if (a == "--filters") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      o.filtersPath = *v;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      error = "unknown option " + a;
      return std::nullopt;
    } else {
      o.names.push_back(a);
    }
  }
  // With --help and no names the options are still returned.
  if (o.names.empty() && !o.help) {
    error = "no file given";
    return std::nullopt;
  }
  return o;
}
