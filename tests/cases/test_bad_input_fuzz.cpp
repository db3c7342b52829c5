// Bad input at random: a mutator with a fixed seed edits copies of the small
// bundled decks (a truncated file, a line deleted or doubled, a number
// replaced by NaN, Inf, 0, -1, 1e308, 2147483648 or text, CRLF line ends,
// blanks turned into tabs), one edit per run.  No run may end by a signal,
// a sanitizer report or its time limit; a run with status 0 may write no NaN
// or Infinity; no input may change.  See tests/cases/bad_input/README.md.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bad_input_run.hpp"
#include "support/case_run.hpp"
#include "support/workdir.hpp"

namespace quelm {
namespace {

// Small decks of every run mode; each runs in well under 0.1 s.
const char* const fuzz_decks[] = {
    "tests/cases/hydrostatic",    "tests/cases/darcy_layered", "tests/cases/dem_subsurface",
    "tests/cases/routing_channel", "tests/cases/reservoir",    "tests/cases/dtmin_stop",
    "tests/cases/tilted_block",
};
constexpr int runs_per_deck = 36;
constexpr int time_limit = 20;  // seconds, under the sanitizers

struct Mutation {
  std::string deck, file, what, text;  // the file's new text
};

// Whether a token reads as a number (1, -2.5, .5, 1.0E-4, 1.5D3).
bool is_number(std::string t) {
  if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '+' || t[0] == '-' || t[0] == '.'))
    return false;
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size();
}

// The numbers of a text: (position, length) of each blank- or comma-separated
// token that reads as a number.
std::vector<std::pair<std::size_t, std::size_t>> number_tokens(const std::string& t) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t p = 0;
  while (p < t.size()) {
    while (p < t.size() && (std::isspace(static_cast<unsigned char>(t[p])) || t[p] == ',')) ++p;
    const std::size_t b = p;
    while (p < t.size() && !std::isspace(static_cast<unsigned char>(t[p])) && t[p] != ',') ++p;
    if (p > b && is_number(t.substr(b, p - b))) out.emplace_back(b, p - b);
  }
  return out;
}

std::vector<std::size_t> line_starts(const std::string& t) {
  std::vector<std::size_t> s{0};
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\n' && i + 1 < t.size()) s.push_back(i + 1);
  return s;
}

std::string line_of(const std::string& t, std::size_t pos) {
  const std::size_t b = t.rfind('\n', pos == 0 ? 0 : pos - 1);
  const std::size_t e = t.find('\n', pos);
  return t.substr(b == std::string::npos || pos == 0 ? 0 : b + 1, e == std::string::npos ? std::string::npos : e - b);
}

// The input files of a deck that hold something, the table included.
std::vector<std::string> deck_inputs(const std::string& deck) {
  const auto texts = test::tree_texts(std::string(QUELM_SOURCE_DIR) + "/" + deck);
  std::vector<std::string> files;
  for (const auto& [name, text] : texts)
    if (!text.empty() && name != "README.md") files.push_back(name);
  return files;
}

std::vector<Mutation> mutations() {
  // The seed is fixed; FUZZ_SEED=n runs another set of mutations by hand.
  std::mt19937 rng(std::getenv("FUZZ_SEED") ? static_cast<unsigned>(std::stoul(std::getenv("FUZZ_SEED"))) : 19U);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const char* const values[] = {"NaN", "Inf", "0", "-1", "1e308", "2147483648", "abc"};
  std::vector<Mutation> all;
  for (const char* deck : fuzz_decks) {
    const std::vector<std::string> files = deck_inputs(deck);
    const std::string dir = std::string(QUELM_SOURCE_DIR) + "/" + deck + "/";
    for (int k = 0; k < runs_per_deck; ++k) {
      Mutation m;
      m.deck = deck;
      m.file = files[pick(files.size())];
      std::string t = test::read_text(dir + m.file);
      const auto starts = line_starts(t);
      const auto numbers = number_tokens(t);
      const std::size_t kind = pick(7);
      if (kind == 0) {
        const std::size_t cut = pick(t.size());
        m.what = "cut after " + std::to_string(cut) + " characters";
        t.resize(cut);
      } else if (kind == 1 || kind == 2) {
        const std::size_t l = pick(starts.size());
        const std::size_t b = starts[l], e = l + 1 < starts.size() ? starts[l + 1] : t.size();
        const std::string line = t.substr(b, e - b);
        m.what = (kind == 1 ? "line deleted: " : "line doubled: ") + line;
        if (kind == 1)
          t.erase(b, e - b);
        else
          t.insert(e, line.back() == '\n' ? line : line + "\n");
      } else if (kind == 3 || kind == 4) {
        if (numbers.empty()) {
          --k;
          continue;
        }
        const auto [b, n] = numbers[pick(numbers.size())];
        const std::string v = values[pick(std::size(values))];
        // A longer run is no fault: the end time is only made unreadable.
        if ((v == "1e308" || v == "2147483648") && line_of(t, b).find("TMAX") != std::string::npos) {
          --k;
          continue;
        }
        m.what = "\"" + t.substr(b, n) + "\" replaced by " + v + " in: " + line_of(t, b);
        t.replace(b, n, v);
      } else if (kind == 5) {
        m.what = "CRLF line ends";
        std::string c;
        for (char ch : t) c += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        t = c;
      } else {
        const std::size_t l = pick(starts.size());
        const std::size_t e = l + 1 < starts.size() ? starts[l + 1] : t.size();
        m.what = "blanks of line " + std::to_string(l + 1) + " turned into tabs";
        for (std::size_t i = starts[l]; i < e; ++i)
          if (t[i] == ' ') t[i] = '\t';
      }
      m.text = t;
      all.push_back(m);
    }
  }
  return all;
}

// Whether a text holds NaN or an infinity as a word of its own, as the
// formatted writes print them (NaN, Inf, Infinity, with or without a sign).
bool holds_non_number(const std::string& text) {
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  for (const char* word : {"NaN", "nan", "Infinity", "Inf", "inf"}) {
    const std::size_t n = std::char_traits<char>::length(word);
    for (std::size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1))
      if ((p == 0 || !letter(text[p - 1])) && (p + n == text.size() || !letter(text[p + n]))) return true;
  }
  return false;
}

TEST(BadInputFuzz, MutatedDecksNeverCrashHangOrWriteNonNumbersWithStatusZero) {
  const std::vector<Mutation> all = mutations();
  std::vector<std::string> failures(all.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < all.size(); i = next++) {
      const Mutation& m = all[i];
      test::TempDir dir;
      test::copy_tree(std::string(QUELM_SOURCE_DIR) + "/" + m.deck, dir.path());
      dir.write(m.file, m.text);
      const auto inputs = test::tree_texts(dir.path());
      const test::BadRun r = test::run_limited(dir.path(), time_limit);
      std::string f;
      if (r.timed_out) f += " timed out;";
      if (r.signalled) f += " ended by a signal;";
      if (r.sanitizer) f += " sanitizer report: " + r.err.substr(0, 400) + ";";
      if (!r.timed_out && !r.signalled && !r.sanitizer && (r.status < 0 || r.status > 2))
        f += " status " + std::to_string(r.status) + ";";
      for (const auto& [name, text] : test::tree_texts(dir.path())) {
        auto in = inputs.find(name);
        if (in != inputs.end()) {
          if (in->second != text) f += " input " + name + " changed;";
        } else if (r.status == 0 && holds_non_number(text)) {
          f += " status 0 with a non-number in " + name + ";";
        }
      }
      if (!f.empty()) failures[i] = m.deck + " " + m.file + ", " + m.what + ":" + f;
    }
  };
  std::vector<std::thread> pool;
  for (int w = 0; w < 4; ++w) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  for (const std::string& f : failures) EXPECT_TRUE(f.empty()) << f;
}

}  // namespace
}  // namespace quelm
