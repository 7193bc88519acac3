/*
 * Keeps what a recording stores beside its frames: the appendix, named chapters, and time spans
 * for contexts, visual options and wipers. While recording, a change ends the last span and opens
 * the next at the same time, and Close ends the final one. On replay the span holding the current
 * time is found and applied to the host; contexts and wipers are applied once per span, visual
 * options at each step. The section loads parse into locals and touch the members last, so a
 * failed read leaves the old content.
 */
#include "DRRecordedSections.h"

#include <algorithm>
#include <cmath>

#include "ZqCore/ZqEncoding.h"

namespace {

// The end of a span that has not closed yet.
constexpr double kOpenSpanEnd = 1e10;

// The start is widened by DREpsilon and an excluded end is drawn in by as much, so a time near a
// shared border falls to the later span alone. With spans 0 to 5 and 5 to 10, a time half an
// epsilon below 5 is in the second and not in the first.
bool SpanContains(double aStart, double aEnd, double aTime, bool aEndIncluded) {
  if (aTime < aStart - DREpsilon) return false;
  return aEndIncluded ? aTime <= aEnd + DREpsilon : aTime < aEnd - DREpsilon;
}

}  // namespace

// ---------------------------------------------------------------- appendix

void DRAppendixClass::Clear() {
  p_DateTime = 0;
  p_ProjectName = "NoProject";
  p_ScenarioName = "NoScenario";
  // With the set empty, the default names above count as not given.
  p_Fields = {};
}

// The value and its mark are set together, here and in the other setters, so a date of 0 that was
// given differs from a cleared one.
void DRAppendixClass::SetDateTime(double aValue) {
  p_DateTime = aValue;
  p_Fields.Include(DRAppendixFieldType::_drafDATETIME);
}

void DRAppendixClass::SetRecTime(double aValue) {
  p_RecTime = aValue;
  p_Fields.Include(DRAppendixFieldType::_drafRECTIME);
}

void DRAppendixClass::SetProjectName(const std::string& aValue) {
  p_ProjectName = aValue;
  p_Fields.Include(DRAppendixFieldType::_drafPROJECTNAME);
}

void DRAppendixClass::SetScenarioName(const std::string& aValue) {
  p_ScenarioName = aValue;
  p_Fields.Include(DRAppendixFieldType::_drafSCENARIONAME);
}

void DRAppendixClass::LoadFromStream(DRReader& aReader) {
  const double date = aReader.Double("the appendix");
  std::string project = aReader.Utf8String("the appendix's project name");
  std::string scenario = aReader.Utf8String("the appendix's scenario name");
  p_DateTime = date;
  p_ProjectName = std::move(project);
  p_ScenarioName = std::move(scenario);
  // The recording time is not part of this section, so its mark is dropped even if it was set
  // before the load.
  p_Fields = {DRAppendixFieldType::_drafDATETIME, DRAppendixFieldType::_drafPROJECTNAME,
              DRAppendixFieldType::_drafSCENARIONAME};
}

void DRAppendixClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Double(p_DateTime);
  aWriter.Utf8String(p_ProjectName);
  aWriter.Utf8String(p_ScenarioName);
}

// ---------------------------------------------------------------- chapters

void DRChapterListClass::AddChapterName(const std::string& aName) { p_dictionaries.emplace(aName, 0.0); }

void DRChapterListClass::RemoveChapter(const std::string& aName) { p_dictionaries.erase(aName); }

bool DRChapterListClass::IsUniqueName(const std::string& aName) const {
  return !p_dictionaries.contains(aName);
}

// An unknown name gives 0, the same as a chapter that was added but has no time yet; IsUniqueName
// tells the two apart.
double DRChapterListClass::GetChapterTime(const std::string& aName) const {
  auto it = p_dictionaries.find(aName);
  return it == p_dictionaries.end() ? 0.0 : it->second;
}

// Unlike AddChapterName, which leaves a name already held alone, this replaces its time, and it
// adds the name when it is new.
void DRChapterListClass::SetChapterTime(const std::string& aName, double aTime) {
  p_nameList.push_back(aName);
  p_dictionaries[aName] = aTime;
}

// The section is a byte count followed by entries of a character count, UTF-16 characters and a
// double. There is no entry count, so entries are read until the bytes run out. A chapter named
// "AB" takes 4 + 4 + 8 = 16 bytes.
void DRChapterListClass::LoadFromStream(DRReader& aReader) {
  const int32_t total = aReader.Int32("the chapter section");
  std::vector<uint8_t> buffer(aReader.Count(total, 1, "chapter bytes"));
  aReader.Bytes(buffer.data(), buffer.size(), "the chapter section");
  std::vector<std::pair<std::string, double>> loaded;
  size_t at = 0;
  while (at < buffer.size()) {
    if (buffer.size() - at < 4) throw EDRFormatError("A chapter entry is cut short");
    const int32_t n = ZqGetLE<int32_t>(&buffer[at]);
    at += 4;
    // Checks the characters and the 8-byte time together before either is read. A negative count
    // is refused before the cast, and the 64-bit product cannot overflow for a huge one. For n =
    // 2, 12 bytes must remain.
    if (n < 0 || static_cast<uint64_t>(n) * 2 + 8 > buffer.size() - at)
      throw EDRFormatError("A chapter name of " + std::to_string(n) + " characters does not fit its section");
    std::u16string name(static_cast<size_t>(n), u'\0');
    for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char16_t>(ZqGetLE<uint16_t>(&buffer[at + 2 * i]));
    at += 2 * name.size();
    loaded.emplace_back(Utf16ToUtf8(name), ZqGetLE<double>(&buffer[at]));
    at += 8;
  }
  // Runs once the whole section has parsed. Chapters already held stay, and a name met twice ends
  // with the last time read.
  for (auto& [name, time] : loaded) p_dictionaries[name] = time;
}

void DRChapterListClass::SaveToStream(DRWriter& aWriter) const {
  // The entries go to a writer of their own first, because their total size in bytes has to stand
  // before them.
  DRWriter entries;
  for (const auto& [name, time] : p_dictionaries) {
    entries.Utf16String(name);
    entries.Double(time);
  }
  aWriter.Int32(static_cast<int32_t>(entries.Size()));
  aWriter.Bytes(entries.Data().data(), entries.Size());
}

// ---------------------------------------------------------------- contexts

bool DRContextClass::IsContain(double aTime, bool aEndIncluded) const {
  return SpanContains(TimeAtStart, TimeAtEnd, aTime, aEndIncluded);
}

// The previous span ends exactly where the new one starts, leaving no gap: points at 0 and 12 give
// 0 to 12 and 12 to 1e10. The context is not compared with the last one, so repeating it still
// opens a new span.
void DRContextListClass::AddChangeContextPoint(double aTime, const TGUID& aContext) {
  if (!p_List.empty()) p_List.back().TimeAtEnd = aTime;
  p_List.push_back({aTime, kOpenSpanEnd, aContext});
}

// Replaces the open end of 1e10 with the real one; an empty list stays empty.
void DRContextListClass::Close(double aTime) {
  if (!p_List.empty()) p_List.back().TimeAtEnd = aTime;
}

void DRContextListClass::Clear() {
  p_List.clear();
  p_CurrentContext = -1;
}

// Applies the context of the span holding aTime, unless that span is the one applied last. While
// time stays inside a span the host is therefore not set again.
void DRContextListClass::TimeStep(DRHostContexts& aHost, double aTime) {
  for (size_t i = 0; i < p_List.size(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    // The last span includes its end, since no later span follows to take over a time that falls
    // right on it.
    if (index == p_CurrentContext || !p_List[i].IsContain(aTime, i + 1 == p_List.size())) continue;
    const int32_t count = aHost.GetContextCount();
    for (int32_t c = 1; c <= count; ++c) {
      if (aHost.GetContextGUID(c) == p_List[i].GUID) {
        aHost.SetCurrentContext(c);
        // Marked only after the project's context was found. If no GUID matches, the index stays
        // as it was and the search is repeated at the next step.
        p_CurrentContext = index;
        return;
      }
    }
  }
}

void DRContextListClass::LoadFromStream(DRReader& aReader) {
  // A span takes 32 bytes: two doubles and a 16-byte GUID.
  const size_t n = aReader.Count(aReader.Int32("the context section"), 32, "context spans");
  std::vector<DRContextClass> list(n);
  for (DRContextClass& c : list) {
    c.TimeAtStart = aReader.Double("a context span");
    c.TimeAtEnd = aReader.Double("a context span");
    c.GUID = aReader.GUID("a context span");
  }
  p_List = std::move(list);
  // The old index pointed into the replaced list; -1 makes the next TimeStep apply its span
  // afresh.
  p_CurrentContext = -1;
}

void DRContextListClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Int32(Count());
  for (const DRContextClass& c : p_List) {
    aWriter.Double(c.TimeAtStart);
    aWriter.Double(c.TimeAtEnd);
    aWriter.GUID(c.GUID);
  }
}

// ---------------------------------------------------------------- state spans

void DRCustomStateChangesClass::LoadFromStream(DRReader& aReader, int32_t) {
  TimeAtStart = aReader.Double("a state span");
  TimeAtEnd = aReader.Double("a state span");
  LastFlag = aReader.Byte("a state span") != 0;
  // Seven filler bytes round the flag up to 8, making the common part 24 bytes. A derived span's
  // own data starts after them.
  aReader.Skip(7, "a state span");
}

void DRCustomStateChangesClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Double(TimeAtStart);
  aWriter.Double(TimeAtEnd);
  aWriter.Byte(LastFlag ? 255 : 0);
  aWriter.Zeros(7);
}

// LastFlag, which Close sets, makes the end inclusive so that the final moment of a recording
// still has a state.
bool DRCustomStateChangesClass::isContain(double aTime) const {
  return SpanContains(TimeAtStart, TimeAtEnd, aTime, LastFlag);
}

// One spare span is made at first use and then reused, so comparing states does not allocate at
// each step. It cannot be made in the base constructor, where the virtual CreateStateChanges would
// not reach the derived class.
DRCustomStateChangesClass& DRStateChangesCollectionClass::TmpState() {
  if (!tmpState) tmpState = CreateStateChanges();
  return *tmpState;
}

// Reads the host's state into the probe and opens a new span only when it differs from the current
// one. An option that is off at times 0 and 1 and on at 2 gives a span from 0 to 2 and another
// starting at 2.
void DRStateChangesCollectionClass::RecordTimeStep(double aTime) {
  if (p_Current) {
    DRCustomStateChangesClass& probe = TmpState();
    probe.StoreState();
    if (!probe.isSameAs(*p_Current)) {
      p_Current->TimeAtEnd = aTime;
      p_Current = nullptr;
    }
  }
  if (!p_Current) {
    // The pointer stays valid as the list grows, because the vector holds owning pointers and the
    // spans themselves do not move.
    p_Current = &AddNew(aTime);
    p_Current->StoreState();
  }
}

void DRStateChangesCollectionClass::Close(double aTime) {
  if (!p_Current) return;
  p_Current->TimeAtEnd = aTime;
  p_Current->LastFlag = true;
}

// Needs the list in ascending order of start. With starts 0, 5 and 9, time 5 gives the second span
// by the exact match, 7 gives it as the one before 9, and 20 gives the third. The end is not
// checked, so a time past the last span still finds it. An empty list, or a time before the first
// start, gives none.
DRCustomStateChangesClass* DRStateChangesCollectionClass::FindAtTime(double aTime) const {
  auto it = std::lower_bound(p_List.begin(), p_List.end(), aTime,
                             [](const auto& s, double t) { return s->TimeAtStart < t; });
  if (it != p_List.end() && (*it)->TimeAtStart == aTime) return it->get();
  if (it == p_List.begin()) return nullptr;
  return std::prev(it)->get();
}

// The search runs only when the span of the previous step no longer holds the time. The state is
// restored at each step even when the span is unchanged; before the first span the host is left
// alone.
void DRStateChangesCollectionClass::ReplayTimeStep(double aTime) {
  if (!p_Current || !p_Current->isContain(aTime)) p_Current = FindAtTime(aTime);
  if (p_Current) p_Current->RestoreState();
}

DRCustomStateChangesClass& DRStateChangesCollectionClass::AddNew(double aTime) {
  std::unique_ptr<DRCustomStateChangesClass> span = CreateStateChanges();
  // The span has no length until a change or Close moves its end, unlike context and wiper spans,
  // which start with a far end.
  span->TimeAtStart = span->TimeAtEnd = aTime;
  p_List.push_back(std::move(span));
  return *p_List.back();
}

void DRStateChangesCollectionClass::Clear() {
  // p_Current points into the list, so it must not outlive the spans.
  p_Current = nullptr;
  p_List.clear();
}

void DRStateChangesCollectionClass::LoadFromStream(DRReader& aReader) {
  const int32_t format = aReader.Int32("the state section");
  // The format number comes first because the size of a record depends on it.
  const size_t n = aReader.Count(aReader.Int32("the state section"), RecordSize(format), "state spans");
  std::vector<std::unique_ptr<DRCustomStateChangesClass>> list;
  list.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    list.push_back(CreateStateChanges());
    list.back()->LoadFromStream(aReader, format);
  }
  // Assigning the new list destroys the old spans, including the one p_Current may point to.
  p_Current = nullptr;
  p_List = std::move(list);
}

void DRStateChangesCollectionClass::SaveToStream(DRWriter& aWriter) const {
  // The collection's own format is written whichever format was loaded, so an older section is
  // saved in the current layout.
  aWriter.Int32(GetFormatID());
  aWriter.Int32(NumberOfItems());
  for (const auto& s : p_List) s->SaveToStream(aWriter);
}

void DRVisualOptionsClass::LoadFromStream(DRReader& aReader, int32_t aFormatID) {
  DRCustomStateChangesClass::LoadFromStream(aReader, aFormatID);
  // A span of another format has no option byte; the member then keeps its initial value and
  // nothing more is read.
  if (aFormatID == DRVisualOptionsCollectionClass::FormatID)
    DisplayNightVehicleAlways = aReader.Bool("a visual-option span");
}

void DRVisualOptionsClass::SaveToStream(DRWriter& aWriter) const {
  DRCustomStateChangesClass::SaveToStream(aWriter);
  aWriter.Bool(DisplayNightVehicleAlways);
}

// The cast relies on the owner being a DRVisualOptionsCollectionClass, which holds for spans made
// by its CreateStateChanges. Without a host the stored option stays unchanged.
void DRVisualOptionsClass::DoStoreState() {
  if (DRHostVisualOptions* host = static_cast<DRVisualOptionsCollectionClass&>(p_Owner).Host())
    DisplayNightVehicleAlways = host->GetOption(DRVisualOptionNightVehicle);
}

void DRVisualOptionsClass::DoRestoreState() {
  if (DRHostVisualOptions* host = static_cast<DRVisualOptionsCollectionClass&>(p_Owner).Host())
    host->SetOption(DRVisualOptionNightVehicle, DisplayNightVehicleAlways);
}

// A span of another class counts as different, so its fields are not touched.
bool DRVisualOptionsClass::DoIsSameAs(const DRCustomStateChangesClass& aOther) const {
  const auto* other = dynamic_cast<const DRVisualOptionsClass*>(&aOther);
  return other && other->DisplayNightVehicleAlways == DisplayNightVehicleAlways;
}

std::unique_ptr<DRCustomStateChangesClass> DRVisualOptionsCollectionClass::CreateStateChanges() {
  return std::make_unique<DRVisualOptionsClass>(*this);
}

// ---------------------------------------------------------------- weather

bool DRWeatherClass::IsContain(double aTime, bool aEndIncluded) const {
  return SpanContains(TimeAtStart, TimeAtEnd, aTime, aEndIncluded);
}

// An unchanged status is dropped, so spans mark real changes: status 1 at times 0 and 3, then 2 at
// 5, gives 0 to 5 with 1 and an open span from 5 with 2.
void DRWeatherListClass::SaveWiperState(uint8_t aStatus, double aTime) {
  if (!p_List.empty() && p_List.back().WipersStatus == aStatus) return;
  if (!p_List.empty()) p_List.back().TimeAtEnd = aTime;
  p_List.push_back({aTime, kOpenSpanEnd, aStatus});
}

void DRWeatherListClass::Close(double aTime) {
  if (!p_List.empty()) p_List.back().TimeAtEnd = aTime;
}

void DRWeatherListClass::Clear() {
  p_List.clear();
  p_CurrentWeather = -1;
}

// Works as the context list does, except that a wiper status needs no lookup in the project and
// the span is marked at once.
void DRWeatherListClass::TimeStep(DRHostWeather& aHost, double aTime) {
  for (size_t i = 0; i < p_List.size(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    if (index == p_CurrentWeather || !p_List[i].IsContain(aTime, i + 1 == p_List.size())) continue;
    aHost.SetWipersStatus(p_List[i].WipersStatus);
    p_CurrentWeather = index;
    return;
  }
}

// Maps the old range 0.1 to 10 onto 0 to 1 in two parts that meet at 0.5. Below 1 it is linear, so
// 0.1 gives 0; from 1 up it is a fourth root, so 1 gives (0 + 1) / 2 = 0.5 and 10 gives (1 + 1) /
// 2 = 1.
float DRConvertOldFlakeSize(float aSize) {
  const double f = aSize;
  const double converted = f < 1 ? (f - 0.1) / 1.8 : (std::pow((f - 1) / 9, 0.25) + 1) / 2;
  return static_cast<float>(converted);
}

void DRWeatherListClass::LoadFromStream(DRReader& aReader, int32_t aVersion) {
  // A span takes 24 bytes: two doubles, the status byte and 7 filler bytes.
  const size_t n = aReader.Count(aReader.Int32("the weather section"), 24, "wiper spans");
  std::vector<DRWeatherClass> list(n);
  for (DRWeatherClass& w : list) {
    w.TimeAtStart = aReader.Double("a wiper span");
    w.TimeAtEnd = aReader.Double("a wiper span");
    w.WipersStatus = aReader.Byte("a wiper span");
    aReader.Skip(7, "a wiper span");
  }
  const char* what = "the weather settings";
  DRWeatherSetting weather;
  weather.rain = aReader.Bool(what);
  weather.heaviness = aReader.Double(what);
  weather.flakeSize = aReader.Float(what);
  weather.noiseSize = aReader.Float(what);
  weather.thickness = aReader.Float(what);
  weather.drawSnowParicles = aReader.Bool(what);
  weather.useSnowTexture = aReader.Bool(what);
  weather.wiperStatus = aReader.Byte(what);
  DRWiperSetting wiper;
  wiper.customWiperSpeed = aReader.Float(what);
  wiper.wiperMaxAngle = aReader.Float(what);
  wiper.wiperOrigin_x = aReader.Float(what);
  wiper.wiperOrigin_y = aReader.Float(what);
  wiper.customWiperIntervalRatio = aReader.Float(what);
  wiper.wiperOuterLengthRatio = aReader.Float(what);
  wiper.wiperInnerLengthRatio = aReader.Float(what);
  wiper.wiperAlphaRatio = aReader.Float(what);
  wiper.wiperDrawTwo = aReader.Bool(what);
  wiper.wiperDistance = aReader.Float(what);
  wiper.wiperShape = aReader.Byte(what);
  wiper.wiperVerticalAngle = aReader.Float(what);
  wiper.wiperDistanceFromEye = aReader.Float(what);
  // Files before version 10004 hold the flake size on the old scale. Converting it here leaves one
  // scale in memory, and a save writes the new one.
  if (aVersion < 10004) weather.flakeSize = DRConvertOldFlakeSize(weather.flakeSize);
  p_List = std::move(list);
  p_CurrentWeather = -1;
  p_WeatherSetting = weather;
  p_WiperSetting = wiper;
}

// The fields have no tags, so their order and widths must match LoadFromStream exactly; one
// changed on one side alone would shift all that follow.
void DRWeatherListClass::SaveToStream(DRWriter& aWriter) const {
  aWriter.Int32(Count());
  for (const DRWeatherClass& w : p_List) {
    aWriter.Double(w.TimeAtStart);
    aWriter.Double(w.TimeAtEnd);
    aWriter.Byte(w.WipersStatus);
    aWriter.Zeros(7);
  }
  const DRWeatherSetting& s = p_WeatherSetting;
  aWriter.Bool(s.rain);
  aWriter.Double(s.heaviness);
  aWriter.Float(s.flakeSize);
  aWriter.Float(s.noiseSize);
  aWriter.Float(s.thickness);
  aWriter.Bool(s.drawSnowParicles);
  aWriter.Bool(s.useSnowTexture);
  aWriter.Byte(s.wiperStatus);
  const DRWiperSetting& w = p_WiperSetting;
  aWriter.Float(w.customWiperSpeed);
  aWriter.Float(w.wiperMaxAngle);
  aWriter.Float(w.wiperOrigin_x);
  aWriter.Float(w.wiperOrigin_y);
  aWriter.Float(w.customWiperIntervalRatio);
  aWriter.Float(w.wiperOuterLengthRatio);
  aWriter.Float(w.wiperInnerLengthRatio);
  aWriter.Float(w.wiperAlphaRatio);
  aWriter.Bool(w.wiperDrawTwo);
  aWriter.Float(w.wiperDistance);
  aWriter.Byte(w.wiperShape);
  aWriter.Float(w.wiperVerticalAngle);
  aWriter.Float(w.wiperDistanceFromEye);
}
