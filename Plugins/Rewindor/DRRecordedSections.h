// What a recording keeps besides its frames: the appendix, chapters,
// context switches, visual-option spans and the weather.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DRHostLink.h"
#include "DRStreamSection.h"
#include "DRTypes.h"

// ---------------------------------------------------------------- appendix

enum class DRAppendixFieldType : uint8_t { _drafDATETIME, _drafRECTIME, _drafPROJECTNAME, _drafSCENARIONAME };
using DRAppendixFieldSet = DRSet<DRAppendixFieldType>;

// When a recording was made, of which project and scenario.
class DRAppendixClass : public DRStreamSection {
 public:
  // Clear runs after the member initialisers below, so a value it sets wins over theirs.
  DRAppendixClass() { Clear(); }
  void Clear();
  void LoadFromStream(DRReader& aReader);
  void SaveToStream(DRWriter& aWriter) const;
  // The version is dropped here, so LoadFromStream cannot make its reading depend on it.
  void LoadSection(DRReader& aReader, int32_t) override { LoadFromStream(aReader); }
  void SaveSection(DRWriter& aWriter) const override { SaveToStream(aWriter); }

  // Days since 30 December 1899; the fraction is the time of day.
  double DateTime() const { return p_DateTime; }
  void SetDateTime(double aValue);
  double RecTime() const { return p_RecTime; }
  void SetRecTime(double aValue);
  const std::string& ProjectName() const { return p_ProjectName; }
  void SetProjectName(const std::string& aValue);
  const std::string& ScenarioName() const { return p_ScenarioName; }
  void SetScenarioName(const std::string& aValue);
  DRAppendixFieldSet Fields() const { return p_Fields; }

 private:
  // For example, 2.25 is 1 January 1900 at 06:00.
  double p_DateTime = 0;
  // The replay search puts -1 here when it takes the date and time from the file name.
  double p_RecTime = 0;
  std::string p_ProjectName;
  std::string p_ScenarioName;
  // Tells a field that is known from one that merely holds a default. The replay search turns to
  // the file name when this set is empty, and a column sorts files lacking its field to the end.
  DRAppendixFieldSet p_Fields;
};

// ---------------------------------------------------------------- chapters

// Named times to jump to.
class DRChapterListClass : public DRStreamSection {
 public:
  void AddChapterName(const std::string& aName);
  void RemoveChapter(const std::string& aName);
  bool IsUniqueName(const std::string& aName) const;
  // 0 for a name not known.
  double GetChapterTime(const std::string& aName) const;
  // The chapter is reached: its name joins the list, its time is set.
  void SetChapterTime(const std::string& aName, double aTime);
  // Empties the name list alone; the times stay in p_dictionaries, so Chapters() returns the same
  // entries as before.
  void ClearChapters() { p_nameList.clear(); }
  // Hands out a copy and replaces whatever aStrings held.
  void ParseChapterList(std::vector<std::string>& aStrings) const { aStrings = p_nameList; }
  const std::map<std::string, double>& Chapters() const { return p_dictionaries; }

  // A chapter already known takes the loaded time.
  void LoadFromStream(DRReader& aReader);
  void SaveToStream(DRWriter& aWriter) const;
  void LoadSection(DRReader& aReader, int32_t) override { LoadFromStream(aReader); }
  void SaveSection(DRWriter& aWriter) const override { SaveToStream(aWriter); }

 private:
  // Ordered by name, not by time: a walk through Chapters() has to sort by the mapped value if it
  // needs the order of the recording.
  std::map<std::string, double> p_dictionaries;
  // Kept apart from the times, so the two can differ: after ClearChapters() this is empty while
  // the map may still hold entries.
  std::vector<std::string> p_nameList;
};

// ---------------------------------------------------------------- contexts

class DRContextClass {
 public:
  double TimeAtStart = 0;
  double TimeAtEnd = 0;
  TGUID GUID;
  // The span holds aTime; the last span (aEndIncluded) also at its end.
  bool IsContain(double aTime, bool aEndIncluded) const;
};

class DRContextListClass : public DRStreamSection {
 public:
  void AddChangeContextPoint(double aTime, const TGUID& aContext);
  void Close(double aTime);
  // Switches the host to the context recorded for aTime when that is not
  // the one applied last.
  void TimeStep(DRHostContexts& aHost, double aTime);
  void Clear();
  void LoadFromStream(DRReader& aReader);
  void SaveToStream(DRWriter& aWriter) const;
  void LoadSection(DRReader& aReader, int32_t) override { LoadFromStream(aReader); }
  void SaveSection(DRWriter& aWriter) const override { SaveToStream(aWriter); }

  // May be -1, which Item() does not accept, so test it before using it as an index.
  int32_t CurrentContext() const { return p_CurrentContext; }
  void SetCurrentContext(int32_t aIndex) { p_CurrentContext = aIndex; }
  int32_t Count() const { return static_cast<int32_t>(p_List.size()); }
  // Counts from 0. An index outside the list throws std::out_of_range; a negative one turns into a
  // huge size_t and is refused in the same way.
  const DRContextClass& Item(int32_t aIndex) const { return p_List.at(static_cast<size_t>(aIndex)); }

 private:
  std::vector<DRContextClass> p_List;
  // An index into p_List, starting at -1, which equals no index: until it is set, no entry counts
  // as the current one.
  int32_t p_CurrentContext = -1;
};

// ---------------------------------------------------------------- state spans

class DRStateChangesCollectionClass;

// One recorded time span of a state.
class DRCustomStateChangesClass {
 public:
  // Takes the collection by reference, so a span cannot exist without one and cannot change to
  // another later.
  explicit DRCustomStateChangesClass(DRStateChangesCollectionClass& aOwner) : p_Owner(aOwner) {}
  virtual ~DRCustomStateChangesClass() = default;

  // The format id comes along so that an override can tell span layouts apart; SaveToStream takes
  // none.
  virtual void LoadFromStream(DRReader& aReader, int32_t aFormatID);
  virtual void SaveToStream(DRWriter& aWriter) const;
  // This and the next two are fixed entry points that forward to the Do functions. A new kind of
  // state overrides those and leaves these alone.
  void StoreState() { DoStoreState(); }
  void RestoreState() { DoRestoreState(); }
  bool isSameAs(const DRCustomStateChangesClass& aOther) const { return DoIsSameAs(aOther); }
  bool isContain(double aTime) const;

  double TimeAtStart = 0;
  double TimeAtEnd = 0;
  bool LastFlag = false;

 protected:
  virtual void DoStoreState() = 0;
  virtual void DoRestoreState() = 0;
  virtual bool DoIsSameAs(const DRCustomStateChangesClass& aOther) const = 0;
  // Not owned. The collection must outlive its spans, and it must stay at the same address while
  // they exist.
  DRStateChangesCollectionClass& p_Owner;
};

// Handles time spans of a state without knowing what the state is. A derived class supplies the
// rest: the format id, a factory for spans of its own kind, and the bytes a span takes in a given
// format. The three have to agree with what the span's own load and save functions read and write.
// The collection owns its spans; Current() only points at one.
class DRStateChangesCollectionClass : public DRStreamSection {
 public:
  DRStateChangesCollectionClass() = default;
  ~DRStateChangesCollectionClass() override = default;

  void RecordTimeStep(double aTime);
  void Close(double aTime);
  void ReplayTimeStep(double aTime);
  // The last span starting at or before aTime, or none.
  DRCustomStateChangesClass* FindAtTime(double aTime) const;
  DRCustomStateChangesClass& AddNew(double aTime);
  void Clear();
  void LoadFromStream(DRReader& aReader);
  void SaveToStream(DRWriter& aWriter) const;
  void LoadSection(DRReader& aReader, int32_t) override { LoadFromStream(aReader); }
  void SaveSection(DRWriter& aWriter) const override { SaveToStream(aWriter); }

  DRCustomStateChangesClass* Current() const { return p_Current; }
  // GetItem takes 1 up to this number. An argument of 0 becomes index -1 there, which at() refuses
  // with std::out_of_range.
  int32_t NumberOfItems() const { return static_cast<int32_t>(p_List.size()); }
  // From 1.
  DRCustomStateChangesClass& GetItem(int32_t aIndex) const { return *p_List.at(static_cast<size_t>(aIndex - 1)); }

 protected:
  virtual int32_t GetFormatID() const = 0;
  // Ownership passes to the caller through the unique_ptr.
  virtual std::unique_ptr<DRCustomStateChangesClass> CreateStateChanges() = 0;
  // The bytes one span takes in the section, for a format id read.
  virtual uint64_t RecordSize(int32_t aFormatID) const = 0;
  DRCustomStateChangesClass& TmpState();

 private:
  // Each span is an object of its own on the heap, so p_Current or a reference from GetItem stays
  // valid while the vector grows, until that span is destroyed.
  std::vector<std::unique_ptr<DRCustomStateChangesClass>> p_List;
  // Points without owning and is nullptr when no span is current; it must be reset before the span
  // it points at is destroyed.
  DRCustomStateChangesClass* p_Current = nullptr;
  // Owned apart from p_List, so NumberOfItems does not count it and GetItem cannot reach it.
  std::unique_ptr<DRCustomStateChangesClass> tmpState;
};

constexpr int32_t DRVisualOptionNightVehicle = 70;

class DRVisualOptionsClass : public DRCustomStateChangesClass {
 public:
  using DRCustomStateChangesClass::DRCustomStateChangesClass;
  void LoadFromStream(DRReader& aReader, int32_t aFormatID) override;
  void SaveToStream(DRWriter& aWriter) const override;
  bool DisplayNightVehicleAlways = false;

 protected:
  void DoStoreState() override;
  void DoRestoreState() override;
  bool DoIsSameAs(const DRCustomStateChangesClass& aOther) const override;
};

// Host visual option 70 over time.
class DRVisualOptionsCollectionClass : public DRStateChangesCollectionClass {
 public:
  static constexpr int32_t FormatID = 256;
  void SetHost(DRHostVisualOptions* aHost) { p_Host = aHost; }
  DRHostVisualOptions* Host() const { return p_Host; }

 protected:
  int32_t GetFormatID() const override { return FormatID; }
  std::unique_ptr<DRCustomStateChangesClass> CreateStateChanges() override;
  // An id other than 256 is taken as the layout that is one byte shorter: ten spans take 250 bytes
  // in format 256 and 240 in another. A change to the layout needs a new id and its own size here.
  uint64_t RecordSize(int32_t aFormatID) const override { return aFormatID == FormatID ? 25 : 24; }

 private:
  // Borrowed, never deleted here, and nullptr until SetHost is called, so users of Host() must
  // allow for nullptr.
  DRHostVisualOptions* p_Host = nullptr;
};

// ---------------------------------------------------------------- weather

class DRWeatherClass {
 public:
  double TimeAtStart = 0;
  double TimeAtEnd = 0;
  uint8_t WipersStatus = 0;
  bool IsContain(double aTime, bool aEndIncluded) const;
};

// Holds the wiper status over time as spans, and next to them two snapshots of the host's weather
// and wiper settings: one belonging to the recording, one of what the host had before. Around a
// replay the order is StoreBeforeSettings, RestoreSettings, then RestoreBeforeSettings.
class DRWeatherListClass : public DRStreamSection {
 public:
  void SaveWiperState(uint8_t aStatus, double aTime);
  void Close(double aTime);
  void TimeStep(DRHostWeather& aHost, double aTime);
  void Clear();

  void StoreCurrentSettings(DRHostWeather& aHost) { aHost.GetSettings(p_WeatherSetting, p_WiperSetting); }
  void RestoreSettings(DRHostWeather& aHost) const { aHost.SetSettings(p_WeatherSetting, p_WiperSetting); }
  // Has to run before RestoreSettings changes the host. Called again afterwards, it would replace
  // the host's former settings with the recorded ones, and they could no longer be put back.
  void StoreBeforeSettings(DRHostWeather& aHost) { aHost.GetSettings(p_OriginalWeather, p_OriginalWiper); }
  // Without an earlier StoreBeforeSettings the host receives the members as they were constructed.
  void RestoreBeforeSettings(DRHostWeather& aHost) const {
    aHost.SetSettings(p_OriginalWeather, p_OriginalWiper);
  }

  // Versions below 10004 stored the snow flake size on another scale.
  void LoadFromStream(DRReader& aReader, int32_t aVersion);
  void SaveToStream(DRWriter& aWriter) const;
  // Passes the version on, unlike the other sections here, because the flake size must be
  // converted for older ones.
  void LoadSection(DRReader& aReader, int32_t aVersion) override { LoadFromStream(aReader, aVersion); }
  void SaveSection(DRWriter& aWriter) const override { SaveToStream(aWriter); }

  int32_t CurrentWeather() const { return p_CurrentWeather; }
  void SetCurrentWeather(int32_t aIndex) { p_CurrentWeather = aIndex; }
  int32_t Count() const { return static_cast<int32_t>(p_List.size()); }
  const DRWeatherClass& Item(int32_t aIndex) const { return p_List.at(static_cast<size_t>(aIndex)); }
  // A reference to the snapshot itself: a change made through it is what RestoreSettings sends to
  // the host.
  DRWeatherSetting& WeatherSetting() { return p_WeatherSetting; }
  DRWiperSetting& WiperSetting() { return p_WiperSetting; }

 private:
  std::vector<DRWeatherClass> p_List;
  // Works like the current context: an index from 0, or -1 for none.
  int32_t p_CurrentWeather = -1;
  DRWeatherSetting p_WeatherSetting;
  DRWiperSetting p_WiperSetting;
  DRWeatherSetting p_OriginalWeather;
  DRWiperSetting p_OriginalWiper;
};

// The snow flake size of a version before 10004 on today's scale.
float DRConvertOldFlakeSize(float aSize);
