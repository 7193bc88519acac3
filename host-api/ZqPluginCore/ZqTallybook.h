// What Tallybook offers other plug-ins through the host: columns of their
// own in its log rows, and live plots in the heads-up layer of the 3D view.
//
// A plug-in that supplies columns registers a header procedure and a
// per-object procedure, in the same order as every other supplier, so that
// their indexes pair. The header procedure gets a dictionary in header mode
// and sets one key per column (the keys become the column names); the
// per-object procedure gets its partner dictionary for each logged object
// about to be written and sets the value of each of its keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZqPluginCore/ZqBase.h"
#include "ZqPluginCore/ZqLogServer.h"
#include "ZqPluginCore/ZqObject.h"

// String keys with string values. In header mode SetItem collects keys (in
// the order first set); otherwise it sets the value of a collected key and
// ignores keys that were not collected.
class ZQ_API ZqLoggerDictionaryClass : public TObject {
 public:
  void SetIsMakingHeader(bool makingHeader) { p_isMakingHeader = makingHeader; }
  bool GetIsMakingHeader() const { return p_isMakingHeader; }

  void SetItem(const std::string& key, const std::string& value) {
    for (Entry& e : p_entries)
      if (e.key == key) {
        e.value = value;
        return;
      }
    if (p_isMakingHeader) p_entries.push_back({key, value});
  }
  // Empty for a key that was never set.
  std::string GetItem(const std::string& key) const {
    for (const Entry& e : p_entries)
      if (e.key == key) return e.value;
    return {};
  }
  std::vector<std::string> GetKeys() const {
    std::vector<std::string> keys;
    for (const Entry& e : p_entries) keys.push_back(e.key);
    return keys;
  }
  int GetCount() const { return static_cast<int>(p_entries.size()); }

 private:
  struct Entry {
    std::string key, value;
  };
  std::vector<Entry> p_entries;
  bool p_isMakingHeader = false;
};

// A procedure is named by its owner and a tag (for owners with several);
// registering and unregistering compare those two.
struct ZQ_API OnCollectLogHeaderProc {
  const void* Owner = nullptr;
  intptr_t Tag = 0;
  std::function<void(ZqLoggerDictionaryClass* dictionary)> Proc;
  bool SameAs(const OnCollectLogHeaderProc& other) const { return Owner == other.Owner && Tag == other.Tag; }
};

struct ZQ_API OnCollectLogFrameProc {
  const void* Owner = nullptr;
  intptr_t Tag = 0;
  std::function<void(ZqLoggerDictionaryClass* dictionary, TLogExportOption kind, IZqObject* object)> Proc;
  bool SameAs(const OnCollectLogFrameProc& other) const { return Owner == other.Owner && Tag == other.Tag; }
};

// What a plot's value source asks of the plot after each call, as bits
// (1 << operation) of a set.
enum PlotterOperationType : uint8_t {
  poAddValue = 0,   // append the returned value
  poClearFlag = 1,  // clear the plot's state flag
  poSetFlag = 2,    // set the plot's state flag
  poClear = 3,      // forget all values
};
using PlotterOperations = uint8_t;
inline constexpr PlotterOperations PlotterOperationBit(PlotterOperationType op) {
  return static_cast<PlotterOperations>(1u << op);
}

// A plot's value source: the variable name, the value and a second double
// (both in and out), and the operations to apply (in and out).
using GetVariableValueProc =
    std::function<void(const std::string& name, double& value, double& second, PlotterOperations& operations)>;

struct ZQ_API IZqTallybook : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{A63B7021-D9D5-4F30-902A-7A5F9782AB69}");

  virtual int GetNumberPlotterColumns() = 0;
  virtual void SetNumberPlotterColumns(int columns) = 0;
  virtual void AddPlotter(GetVariableValueProc callback, const std::string& variableName, int displayOrder) = 0;
  virtual void DeletePlotter(const std::string& variableName) = 0;
  // Appended without a duplicate check.
  virtual void RegisterOnCollectLogHeaderProcedure(const OnCollectLogHeaderProc& procedure) = 0;
  // Removes the first equal procedure with the dictionary at its index.
  virtual void UnRegisterOnCollectLogHeaderProcedure(const OnCollectLogHeaderProc& procedure) = 0;
  virtual void RegisterOnCollectLogProcedure(const OnCollectLogFrameProc& procedure) = 0;
  // Removes the first equal procedure; one not registered is ignored.
  virtual void UnRegisterOnCollectLogProcedure(const OnCollectLogFrameProc& procedure) = 0;
};
