// The host's modal progress dialog, under which plug-ins run long work on
// the main thread: a caption, a number of sections, the text of the
// section running and its percent.
//
// Nothing waits for the user: Execute shows the dialog and Finish hides
// it. Every call is written to the process-wide progress log, which tests
// read and the host may echo (a sink). Percent values are logged when the
// whole percent shown changes, so a caller that reports every point of a
// large file logs at most 101 values per section.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

enum class TZqProgressStep { Execute, Section, Progress, Finish };

struct ZQ_API TZqProgressEntry {
  TZqProgressStep Step = TZqProgressStep::Execute;
  std::string Text;  // Execute: the caption; Section: the section's text
  int Sections = 0;  // Execute: the number of sections
  bool Flag = false; // Execute's and Finish's flag, as passed
  int Percent = 0;   // Progress: the whole percent shown, 0 to 100
  // "Execute "Loading..." (3 sections, false)", "Section "a.las"",
  // "Progress 40%", "Finish (true)".
  std::string Describe() const;
};

class ZQ_API TZqProgressLog {
 public:
  using TSink = std::function<void(const TZqProgressEntry&)>;
  std::vector<TZqProgressEntry> Entries() const;
  // The entries' descriptions, in order.
  std::vector<std::string> Describe() const;
  void Clear();
  void Add(const TZqProgressEntry& entry);
  // Every entry is also handed to the sink; answers the one before.
  TSink SetSink(TSink sink);

 private:
  mutable std::mutex p_lock;
  std::vector<TZqProgressEntry> p_entries;
  TSink p_sink;
};

// The one log of the process.
ZQ_API TZqProgressLog& ZqProgressLog();

class ZQ_API TZqProgressDlg : public TForm {
 public:
  explicit TZqProgressDlg(TComponent* owner);

  // Starts a run: the caption, the number of sections (at least 1 is
  // shown) and a flag the host keeps; the dialog shows. A run still going
  // is replaced.
  void Execute(const std::string& aCaption, int aNumberOfSections, bool aFlag);
  // The next section begins, its percent at 0.
  void Section(const std::string& aText);
  // The running section's percent, held to 0..100.
  void Progress(double aPercent);
  // Ends the run and hides the dialog.
  void Finish(bool aFlag = true);

  // The label that shows the section's text; callers shorten file names
  // to its width, measuring them with GetTextWidth.
  TLabel* GetSectionLabel() const { return p_sectionLabel; }
  int GetLabelWidth() const { return p_sectionLabel->GetWidth(); }
  // The width of aText in the section label's font, in pixels.
  int GetTextWidth(const std::string& aText) const;

  bool IsRunning() const { return p_running; }
  int GetSectionCount() const { return p_sections; }
  // 1 for the first section, 0 before any.
  int GetSectionIndex() const { return p_section; }
  int GetPercent() const { return p_percent; }
  // The whole run's percent: finished sections and the running one.
  int GetOverallPercent() const;

 private:
  TLabel* p_sectionLabel;
  TLabel* p_percentLabel;
  bool p_running = false;
  int p_sections = 0;
  int p_section = 0;
  int p_percent = 0;
};
