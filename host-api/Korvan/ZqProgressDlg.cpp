/*
 * Shows the progress of long work and records each step in a log shared by the process. A run goes
 * Execute, then Section and Progress repeatedly, then Finish; each updates the dialog's state and
 * labels before adding its entry to the log. The log guards its entries and sink with a mutex,
 * while the dialog's own fields have no lock.
 */
#include "Korvan/ZqProgressDlg.h"

#include <algorithm>
#include <cmath>

#include "Vcl/Graphics.h"
#include "ZqPluginControls/ZqCanvas.h"

// ---------------------------------------------------------------- the log

std::string TZqProgressEntry::Describe() const {
  auto flag = [](bool f) { return f ? "true" : "false"; };
  switch (Step) {
    case TZqProgressStep::Execute:
      return "Execute \"" + Text + "\" (" + std::to_string(Sections) + (Sections == 1 ? " section, " : " sections, ") +
             flag(Flag) + ")";
    case TZqProgressStep::Section: return "Section \"" + Text + "\"";
    case TZqProgressStep::Progress: return "Progress " + std::to_string(Percent) + "%";
    case TZqProgressStep::Finish: return std::string("Finish (") + flag(Flag) + ")";
  }
  // Reached only for a step value outside the enumeration.
  return {};
}

// Returns a copy made under the lock, so callers can walk it while other threads go on adding.
std::vector<TZqProgressEntry> TZqProgressLog::Entries() const {
  std::lock_guard<std::mutex> hold(p_lock);
  return p_entries;
}

std::vector<std::string> TZqProgressLog::Describe() const {
  std::vector<std::string> lines;
  for (const TZqProgressEntry& e : Entries()) lines.push_back(e.Describe());
  return lines;
}

void TZqProgressLog::Clear() {
  std::lock_guard<std::mutex> hold(p_lock);
  p_entries.clear();
}

// The sink is copied under the lock but called after it is released, so a sink may use the log
// itself without a deadlock. A sink just replaced on another thread can therefore still receive
// one last entry.
void TZqProgressLog::Add(const TZqProgressEntry& entry) {
  TSink sink;
  {
    std::lock_guard<std::mutex> hold(p_lock);
    p_entries.push_back(entry);
    sink = p_sink;
  }
  if (sink) sink(entry);
}

TZqProgressLog::TSink TZqProgressLog::SetSink(TSink sink) {
  std::lock_guard<std::mutex> hold(p_lock);
  std::swap(p_sink, sink);
  return sink;
}

// Never deleted, so code that runs during process exit can still log.
TZqProgressLog& ZqProgressLog() {
  static TZqProgressLog* log = new TZqProgressLog;  // lives as long as the process
  return *log;
}

// ---------------------------------------------------------------- the dialog

TZqProgressDlg::TZqProgressDlg(TComponent* owner) : TForm(owner) {
  SetName("ZqProgressDlg");
  SetBorderStyle(bsDialog);
  // No border icons means no close button: the user cannot end the run.
  SetBorderIcons({});
  SetPosition(poMainFormCenter);
  SetClientWidth(420);
  SetClientHeight(90);
  p_sectionLabel = CreateComponent<TLabel>(this);
  p_sectionLabel->SetName("LabelSection");
  p_sectionLabel->SetParent(this);
  // Keeps the width at 396 whatever the text, so callers can shorten names to fit it.
  p_sectionLabel->SetAutoSize(false);
  p_sectionLabel->SetBounds(12, 12, 396, 16);
  p_percentLabel = CreateComponent<TLabel>(this);
  p_percentLabel->SetName("LabelPercent");
  p_percentLabel->SetParent(this);
  p_percentLabel->SetBounds(12, 52, 396, 16);
}

void TZqProgressDlg::Execute(const std::string& aCaption, int aNumberOfSections, bool aFlag) {
  p_running = true;
  // At least 1, so the overall percent has a divisor. The log entry below keeps the number as
  // passed, even 0.
  p_sections = std::max(aNumberOfSections, 1);
  p_section = 0;
  p_percent = 0;
  SetCaption(aCaption);
  p_sectionLabel->SetCaption("");
  p_percentLabel->SetCaption("0%");
  ZqProgressLog().Add({TZqProgressStep::Execute, aCaption, aNumberOfSections, aFlag, 0});
  Show();
}

int TZqProgressDlg::GetTextWidth(const std::string& aText) const {
  // Measured as the label's canvas would draw it.
  TBitmap scratch;
  TZqCanvas canvas(scratch);
  canvas.GetFont() = p_sectionLabel->GetFont();
  return canvas.TextWidth(aText);
}

void TZqProgressDlg::Section(const std::string& aText) {
  // More sections than announced keep the last one's place in the whole.
  p_section = std::min(p_section + 1, p_sections);
  // The reset writes no Progress entry, and a Progress(0) right after it logs nothing either.
  p_percent = 0;
  p_sectionLabel->SetCaption(aText);
  p_percentLabel->SetCaption("0%");
  ZqProgressLog().Add({TZqProgressStep::Section, aText, 0, false, 0});
}

void TZqProgressDlg::Progress(double aPercent) {
  // NaN would pass through the clamp, and converting it to int is undefined.
  if (std::isnan(aPercent)) return;
  // Rounded down, so 99.9 shows as 99 and 100 appears only when it is reached.
  int shown = static_cast<int>(std::floor(std::clamp(aPercent, 0.0, 100.0)));
  if (shown == p_percent) return;
  p_percent = shown;
  p_percentLabel->SetCaption(std::to_string(shown) + "%");
  ZqProgressLog().Add({TZqProgressStep::Progress, "", 0, false, shown});
}

void TZqProgressDlg::Finish(bool aFlag) {
  p_running = false;
  ZqProgressLog().Add({TZqProgressStep::Finish, "", 0, aFlag, 0});
  Hide();
}

// Sections count equally. With 3 sections and the second at 50 percent, one is done: (1 * 100 +
// 50) / 3 = 50. Before the first Execute the result is 0.
int TZqProgressDlg::GetOverallPercent() const {
  if (p_sections <= 0) return 0;
  int done = std::max(p_section - 1, 0);
  return (done * 100 + p_percent) / p_sections;
}
