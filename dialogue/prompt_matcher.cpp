#include "dialogue/prompt_matcher.h"

#include <algorithm>

#include "platform/base/run_time_error.h"
#include "startup/serial_channel.h"
#include "terminal/hang_up.h"

namespace dorvane {
namespace {

constexpr int kPromptSetSize = PromptMatcherState::kPromptSetSize;

// The LineBuffer's bound. A game that sends text without a line feed and
// without an awaited entry would make the unfinished line grow until Esc.
// Past kUnfinishedLineLimit bytes its oldest part is dropped, keeping the
// last kUnfinishedLineKeep bytes (never less than the longest entry less one
// byte). The dropped bytes have already been searched for every entry of the
// wait, and the kept tail holds the start of any entry split across the cut,
// so no match of the current wait is lost; only a MatchedText that would have
// begun more than 32 KiB before its prompt is shortened. A full screen of the
// game, colour codes included, is far below that.
constexpr size_t kUnfinishedLineLimit = 64 * 1024;
constexpr size_t kUnfinishedLineKeep = 32 * 1024;

void WriteBusyNotice(Session& s) {
  s.Write("\r\r\n");
  s.Write(s.EscPrefix + "1;37;40mCurrently in a trading routine.\r\n");
  s.Write(s.EscPrefix + "1;37;40mPress <Esc> to abort trade routine.\r\n");
}

// One poll into PendingKey. Esc abandons the automatic function; any other
// key is refused with the busy notice. True when a key came.
bool PollKeyboard(Session& s) {
  s.PendingKey = s.p.keyboard->poll_key();
  if (s.PendingKey.empty()) return false;
  if (s.PendingKey == "\x1b") raise_error(kAbandon);
  WriteBusyNotice(s);
  s.PendingKey.clear();
  return true;
}

// The number of the lowest PromptSet entry that occurs in text, 0 for none.
// An empty entry would end every wait at once: it is passed over.
int FirstEntryIn(const PromptMatcherState& m, std::string_view text) {
  for (int k = 1; k <= m.PromptCount; ++k)
    if (!m.PromptSet[k].empty() && text.find(m.PromptSet[k]) != std::string_view::npos) return k;
  return 0;
}

// One wait over the LineBuffer. The text before `head` has been consumed by
// this wait (cut off as lines, or dropped by the bound); it is erased when
// the wait ends, however it ends, so between waits the LineBuffer holds only
// what is still to be examined. Each received byte is looked at a bounded
// number of times: the search for a line feed resumes where it stopped, and
// the unfinished line is searched only in its new part plus an overlap.
class Wait {
 public:
  explicit Wait(Session& s) : s_(s), m_(MatcherOf(s)), buffer_(m_.LineBuffer) {
    if (m_.PromptCount < 0 || m_.PromptCount > kPromptSetSize) raise_error(kSubscriptOutOfRange);
    size_t longest = 0;
    for (int k = 1; k <= m_.PromptCount; ++k) longest = std::max(longest, m_.PromptSet[k].size());
    overlap_ = longest > 0 ? longest - 1 : 0;
  }
  ~Wait() { buffer_.erase(0, head_); }
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;

  // Branch A: one complete line, examined. True when it ended the wait.
  bool ExamineNextLine(size_t lf) {
    std::string_view line = std::string_view(buffer_).substr(head_, lf - head_);
    head_ = lf + 1;
    no_lf_before_ = head_;
    int k = FirstEntryIn(m_, line);
    if (k == 0) return false;
    m_.MatchIndex = k;
    s_.MatchedText = Text(line);
    return true;
  }

  // Branch B. True when the unfinished line ended the wait.
  bool ReadAndExamineUnfinishedLine(bool& received) {
    received = !SerialAtEnd(s_);
    if (received) {
      ReadChunk(s_);
      s_.Write(s_.RxChunk);
      Compact();
      buffer_ += s_.RxChunk;
    }
    if (NextLineFeed() != Text::npos) return false;
    size_t from = std::max(head_, searched_ > overlap_ ? searched_ - overlap_ : 0);
    int k = FirstEntryIn(m_, std::string_view(buffer_).substr(from));
    searched_ = buffer_.size();
    if (k != 0) {
      m_.MatchIndex = k;
      s_.MatchedText = buffer_.substr(head_);
      head_ = buffer_.size();  // the match empties the LineBuffer
      return true;
    }
    size_t keep = std::max(kUnfinishedLineKeep, overlap_);
    if (buffer_.size() - head_ > kUnfinishedLineLimit) head_ = buffer_.size() - keep;
    return false;
  }

  // Position of the first line feed at or after head, npos when none.
  size_t NextLineFeed() {
    size_t lf = buffer_.find('\n', no_lf_before_);
    no_lf_before_ = lf == Text::npos ? buffer_.size() : lf;
    return lf;
  }

 private:
  // Gives back the consumed text once it outweighs the rest, so the cost of
  // moving the rest is paid for by the bytes consumed.
  void Compact() {
    if (head_ == 0 || head_ < buffer_.size() - head_) return;
    buffer_.erase(0, head_);
    no_lf_before_ -= std::min(no_lf_before_, head_);
    searched_ -= std::min(searched_, head_);
    head_ = 0;
  }

  Session& s_;
  PromptMatcherState& m_;
  Text& buffer_;
  size_t head_ = 0;          // consumed by this wait
  size_t no_lf_before_ = 0;  // [head_, no_lf_before_) holds no line feed
  size_t searched_ = 0;      // the unfinished line before this holds no entry
  size_t overlap_ = 0;       // longest entry less one byte
};

}  // namespace

void WaitForPrompt(Session& s) {
  Wait wait(s);
  const auto limit = MatcherOf(s).TimeLimit;
  struct WakeBy {
    Platform& p;
    ~WakeBy() { p.wake_by.reset(); }
  } wake_by{s.p};
  s.p.wake_by = limit;
  for (;;) {
    size_t lf = wait.NextLineFeed();
    if (lf != Text::npos) {
      PollKeyboard(s);
      if (wait.ExamineNextLine(lf)) return;
      continue;
    }
    bool key = PollKeyboard(s);
    bool received = false;
    if (wait.ReadAndExamineUnfinishedLine(received)) return;
    // Every line was examined and the unfinished one holds no entry: a line
    // that has hung up can bring nothing more.
    if (!received && LineGone(s)) AbandonOnHangUp(s);
    if (limit && std::chrono::steady_clock::now() >= *limit) {
      MatcherOf(s).MatchIndex = 0;
      return;
    }
    if (!key && !received) s.p.idle();
  }
}

int WaitFor(Session& s, std::initializer_list<std::string_view> texts) {
  if (texts.size() > static_cast<size_t>(kPromptSetSize)) raise_error(kSubscriptOutOfRange);
  PromptMatcherState& m = MatcherOf(s);
  int k = 0;
  for (std::string_view text : texts) m.PromptSet[++k] = Text(text);
  m.PromptCount = k;
  WaitForPrompt(s);
  return m.MatchIndex;
}

}  // namespace dorvane
