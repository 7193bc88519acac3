// The sections a recording keeps besides its frames: their bytes, their
// spans while recording and what they give back on replay.
#include <gtest/gtest.h>

#include "DRRecordedSections.h"
#include "DRTestFiles.h"

using namespace drtest;

namespace {

// Checks each section on its own, without a recorder: Saved and Load take a section to bytes and
// back in memory, and the bytes are compared with ones built by hand, so a changed layout fails
// even if saving and loading still agree. Sections with spans are fed step by step and closed at
// the end time before they are saved or replayed. Small fake hosts hold the settings or note the
// calls that replay makes.
template <class Section>
std::vector<uint8_t> Saved(const Section& aSection) {
  DRWriter w;
  aSection.SaveSection(w);
  return w.Data();
}

// The default version stands for a current file; the flake size test passes older ones to reach
// the conversion.
template <class Section>
void Load(Section& aSection, const std::vector<uint8_t>& aBytes, int32_t aVersion = 10008) {
  ZqMemoryByteSource source(aBytes);
  DRReader reader(source);
  aSection.LoadSection(reader, aVersion);
}

TEST(DRSectionChapters, TwoChaptersAreTwentyEightBytesOfEntries) {
  DRChapterListClass chapters;
  EXPECT_EQ(Saved(chapters), Bytes().I32(0).b);
  chapters.AddChapterName("A");
  chapters.SetChapterTime("A", 5.0);
  chapters.SetChapterTime("B", 12.5);
  // The leading number counts bytes, not chapters: each entry is a 4-byte length, 2 bytes for one
  // UTF-16 character and an 8-byte time, so 2 * 14 = 28. "B" was never added by name; setting its
  // time created it.
  EXPECT_EQ(Saved(chapters), Bytes().I32(28).Utf16(u"A").F64(5.0).Utf16(u"B").F64(12.5).b);
  std::vector<std::string> names;
  chapters.ParseChapterList(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
}

TEST(DRSectionChapters, LoadingAddsToKnownNamesAndAKnownNameTakesTheLoadedTime) {
  DRChapterListClass chapters;
  chapters.AddChapterName("A");
  chapters.AddChapterName("Z");
  // The second entry takes 4 + 4 * 2 + 8 = 20 bytes. "Z" is not in the loaded data and must
  // survive with its time of 0.
  Load(chapters, Bytes().I32(14 + 20).Utf16(u"A").F64(5.0).Utf16(u"Über").F64(7.25).b);
  EXPECT_EQ(chapters.GetChapterTime("A"), 5.0);
  EXPECT_EQ(chapters.GetChapterTime("Über"), 7.25);
  EXPECT_EQ(chapters.GetChapterTime("Z"), 0.0);
  EXPECT_FALSE(chapters.IsUniqueName("Über"));
  // An unknown name also gives 0, so the time alone can't tell a missing chapter from one at the
  // start.
  EXPECT_EQ(chapters.GetChapterTime("missing"), 0.0);
}

TEST(DRSectionChapters, EntriesThatDoNotFitTheirSectionAreRefused) {
  // In turn: a name length of 5 that leaves no room for the 8-byte time, a section too short for a
  // length, a negative length, and a section that claims 100 bytes where 14 follow. The chapter
  // set beforehand must remain the only one after each refusal.
  for (const std::vector<uint8_t>& bytes :
       {Bytes().I32(14).I32(5).Zeros(10).b, Bytes().I32(3).Zeros(3).b, Bytes().I32(14).I32(-1).Zeros(10).b,
        Bytes().I32(100).Utf16(u"A").F64(1).b}) {
    DRChapterListClass chapters;
    chapters.SetChapterTime("kept", 1.0);
    EXPECT_THROW(Load(chapters, bytes), EDRFormatError);
    EXPECT_EQ(chapters.Chapters().size(), 1u);
  }
}

TEST(DRSectionAppendix, AClearedAppendixSavesItsPlaceholders) {
  DRAppendixClass appendix;
  appendix.SetProjectName("P");
  appendix.SetDateTime(45000.25);
  EXPECT_TRUE(appendix.Fields().Contains(DRAppendixFieldType::_drafPROJECTNAME));
  appendix.Clear();
  EXPECT_TRUE(appendix.Fields().Empty());
  // The placeholders are written although the field set is empty, so that set does not decide what
  // is saved.
  EXPECT_EQ(Saved(appendix), Bytes().F64(0.0).Utf8("NoProject").Utf8("NoScenario").b);
  appendix.SetScenarioName("Rain");
  EXPECT_EQ(appendix.Fields(), DRAppendixFieldSet{DRAppendixFieldType::_drafSCENARIONAME});

  DRAppendixClass loaded;
  Load(loaded, Bytes().F64(46000.5).Utf8("Straße").Utf8("").b);
  EXPECT_EQ(loaded.DateTime(), 46000.5);
  EXPECT_EQ(loaded.ProjectName(), "Straße");
  EXPECT_EQ(loaded.ScenarioName(), "");
  // Loading marks all three fields as set, even the scenario name that was read as empty.
  EXPECT_EQ(loaded.Fields(), (DRAppendixFieldSet{DRAppendixFieldType::_drafDATETIME, DRAppendixFieldType::_drafPROJECTNAME,
                                                 DRAppendixFieldType::_drafSCENARIONAME}));
}

// ---------------------------------------------------------------- contexts

struct FakeContexts : DRHostContexts {
  std::vector<TGUID> guids;
  std::vector<int32_t> switched;
  int32_t GetContextCount() override { return static_cast<int32_t>(guids.size()); }
  // Context indexes start at 1, hence the subtraction; at() throws on an index outside the list.
  TGUID GetContextGUID(int32_t aIndex) override { return guids.at(static_cast<size_t>(aIndex - 1)); }
  void SetCurrentContext(int32_t aIndex) override { switched.push_back(aIndex); }
};

constexpr TGUID kG1 = TGUID::Parse("{11111111-2222-3333-4455-66778899AABB}");
// Every byte differs, so the saved form shows the byte order: the first three groups are stored
// low byte first, the last eight bytes as written. kG1 repeats bytes within those groups and could
// not show it.
constexpr TGUID kG2 = TGUID::Parse("{01020304-0506-0708-090A-0B0C0D0E0F10}");

TEST(DRSectionContexts, SpansSwitchTheHostOnceAtTheirStart) {
  DRContextListClass contexts;
  EXPECT_EQ(Saved(contexts), Bytes().I32(0).b);
  contexts.AddChangeContextPoint(0.0, kG1);
  contexts.AddChangeContextPoint(10.0, kG2);
  contexts.Close(20.0);
  // Each span is start, end and GUID, 32 bytes. Adding the point at 10 ended the first span there,
  // and Close ended the second at 20.
  EXPECT_EQ(Saved(contexts), Bytes()
                                 .I32(2)
                                 .F64(0.0)
                                 .F64(10.0)
                                 .Raw({0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                       0x99, 0xAA, 0xBB})
                                 .F64(10.0)
                                 .F64(20.0)
                                 .Raw({4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16})
                                 .b);
  // The project lists the contexts in another order.
  FakeContexts host;
  // kG1 is now context 2 and kG2 context 1, so replay has to find a context by its GUID and not by
  // recorded order.
  host.guids = {kG2, kG1};
  // With -1 no context is current, so the first step has to switch.
  contexts.SetCurrentContext(-1);
  struct Step {
    double time;
    std::vector<int32_t> switched;
  };
  // Each step lists all switches so far. A time 2e-5 before the boundary still belongs to the
  // first span, times at or past the end switch nothing, and jumping back to 1.0 switches to
  // context 2 again.
  for (const Step& s : {Step{0.0, {2}}, Step{5.0, {2}}, Step{10.0 - 2e-5, {2}}, Step{10.0, {2, 1}},
                        Step{20.0, {2, 1}}, Step{30.0, {2, 1}}, Step{1.0, {2, 1, 2}}}) {
    contexts.TimeStep(host, s.time);
    EXPECT_EQ(host.switched, s.switched) << s.time;
  }
}

TEST(DRSectionContexts, AContextTheProjectLacksIsSkipped) {
  DRContextListClass contexts;
  DRContextListClass loaded;
  contexts.AddChangeContextPoint(0.0, kG1);
  contexts.Close(5.0);
  Load(loaded, Saved(contexts));
  FakeContexts host;
  host.guids = {kG2};
  loaded.TimeStep(host, 1.0);
  EXPECT_TRUE(host.switched.empty());
  EXPECT_EQ(loaded.CurrentContext(), -1);
}

// ---------------------------------------------------------------- visual options

struct FakeOptions : DRHostVisualOptions {
  bool value = false;
  int sets = 0;
  bool GetOption(int32_t aOption) override { return aOption == 70 && value; }
  void SetOption(int32_t aOption, bool aValue) override {
    // The comma keeps both assignments under the if. The count rises even when the value stays the
    // same, which shows how often replay writes.
    if (aOption == 70) value = aValue, ++sets;
  }
};

TEST(DRSectionVisualOptions, AnOptionThatNeverChangesIsOneClosedSpan) {
  FakeOptions host;
  host.value = true;
  DRVisualOptionsCollectionClass spans;
  spans.SetHost(&host);
  for (int i = 0; i < 10; ++i) spans.RecordTimeStep(i * 0.5);
  spans.Close(4.5);
  // Ten equal steps, 0 to 4.5, collapse into one span. The final byte is the recorded state of the
  // option.
  EXPECT_EQ(Saved(spans), Bytes().I32(256).I32(1).F64(0.0).F64(4.5).U8(255).Zeros(7).U8(1).b);
}

TEST(DRSectionVisualOptions, ChangesMakeSpansThatReplayTheRecordedState) {
  FakeOptions host;
  DRVisualOptionsCollectionClass spans;
  spans.SetHost(&host);
  for (int i = 0; i <= 10; ++i) {
    // On for steps 4, 5 and 6, which gives the spans 0 to 4, 4 to 7 and 7 to 10. Items are
    // numbered from 1.
    host.value = i >= 4 && i < 7;
    spans.RecordTimeStep(i);
  }
  spans.Close(10);
  ASSERT_EQ(spans.NumberOfItems(), 3);
  EXPECT_EQ(spans.GetItem(1).TimeAtEnd, 4.0);
  EXPECT_EQ(spans.GetItem(2).TimeAtStart, 4.0);
  EXPECT_EQ(spans.GetItem(2).TimeAtEnd, 7.0);
  EXPECT_TRUE(spans.GetItem(3).LastFlag);

  DRVisualOptionsCollectionClass replay;
  FakeOptions target;
  replay.SetHost(&target);
  Load(replay, Saved(spans));
  for (double t : {0.0, 3.9, 4.0, 6.5, 7.0, 9.0, 10.0}) {
    replay.ReplayTimeStep(t);
    // A shared boundary belongs to the later span: on at 4.0, off at 7.0.
    EXPECT_EQ(target.value, t >= 4.0 && t < 7.0) << t;
  }
  EXPECT_EQ(target.sets, 7);  // applied at every step
  // No span is found before the first one, but a time past the end still gives the last.
  EXPECT_EQ(replay.FindAtTime(-1.0), nullptr);
  EXPECT_EQ(replay.FindAtTime(5.5), &replay.GetItem(2));
  EXPECT_EQ(replay.FindAtTime(100.0), &replay.GetItem(3));
}

TEST(DRSectionVisualOptions, AnotherFormatHasNoStateByte) {
  DRVisualOptionsCollectionClass spans;
  Load(spans, Bytes().I32(1).I32(1).F64(1.0).F64(2.0).U8(0).Zeros(7).b);
  ASSERT_EQ(spans.NumberOfItems(), 1);
  EXPECT_EQ(spans.GetItem(1).TimeAtEnd, 2.0);
  // Two spans are announced and one follows. The list loaded before must stay in place.
  EXPECT_THROW(Load(spans, Bytes().I32(256).I32(2).F64(1.0).F64(2.0).U8(0).Zeros(7).U8(1).b), EDRFormatError);
  EXPECT_EQ(spans.NumberOfItems(), 1);
}

// ---------------------------------------------------------------- weather

struct FakeWeather : DRHostWeather {
  DRWeatherSetting weather;
  DRWiperSetting wiper;
  std::vector<int> statuses;
  void GetSettings(DRWeatherSetting& aWeather, DRWiperSetting& aWiper) override {
    aWeather = weather;
    aWiper = wiper;
  }
  void SetSettings(const DRWeatherSetting& aWeather, const DRWiperSetting& aWiper) override {
    weather = aWeather;
    wiper = aWiper;
  }
  void SetWipersStatus(uint8_t aStatus) override { statuses.push_back(aStatus); }
};

TEST(DRSectionWeather, WiperChangesGiveSpansEndingAtEachChangeAndTheClose) {
  DRWeatherListClass list;
  // Status 0 up to second 9, 2 from 10 to 19, then 1. Unlike the visual options, these items are
  // numbered from 0.
  for (int i = 0; i <= 30; ++i) list.SaveWiperState(i < 10 ? 0 : i < 20 ? 2 : 1, i);
  list.Close(30.0);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Item(0).TimeAtEnd, 10.0);
  EXPECT_EQ(list.Item(1).TimeAtEnd, 20.0);
  EXPECT_EQ(list.Item(2).TimeAtEnd, 30.0);

  FakeWeather host;
  for (double t : {0.0, 5.0, 10.0, 25.0, 30.0, 31.0}) list.TimeStep(host, t);
  // Six steps make three calls: the status is sent only when it changes, and nothing is sent at
  // 31, past the end.
  EXPECT_EQ(host.statuses, (std::vector<int>{0, 2, 1}));
}

TEST(DRSectionWeather, TheSnapshotIsSeventyBytesAndRoundTrips) {
  FakeWeather host;
  host.weather = {true, 0.75, 0.5f, 2.0f, 3.0f, true, false, 2};
  host.wiper = {1.5f, 90.0f, 0.25f, -0.25f, 0.5f, 0.9f, 0.1f, 0.6f, true, 1.2f, 3, 12.0f, 0.4f};
  DRWeatherListClass list;
  list.StoreCurrentSettings(host);
  list.SaveWiperState(2, 0.0);
  list.Close(3.0);
  const std::vector<uint8_t> bytes = Saved(list);
  // A 4-byte count, one span of 24 bytes and the snapshot of 70, which therefore starts at byte 28
  // and ends at 98.
  ASSERT_EQ(bytes.size(), 4u + 24 + 70);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 28),
            Bytes().F64(0.0).F64(3.0).U8(2).Zeros(7).b);
  EXPECT_EQ(bytes[28], 1);                    // rain
  EXPECT_EQ(Get<double>(bytes, 29), 0.75);    // heaviness
  EXPECT_EQ(bytes[51], 2);                    // wiper status
  EXPECT_EQ(Get<float>(bytes, 94), 0.4f);     // the last field ends the section

  DRWeatherListClass loaded;
  Load(loaded, bytes);
  FakeWeather target;
  target.weather.heaviness = 9;
  // The target's own settings must be stored before the recorded ones overwrite them. The 9
  // differs from the recorded 0.75, so the last check shows that they came back.
  loaded.StoreBeforeSettings(target);
  loaded.RestoreSettings(target);
  EXPECT_EQ(target.weather, host.weather);
  EXPECT_EQ(target.wiper, host.wiper);
  loaded.RestoreBeforeSettings(target);
  EXPECT_EQ(target.weather.heaviness, 9);
}

TEST(DRSectionWeather, OlderFilesStoredTheFlakeSizeOnAnotherScale) {
  struct Case {
    int32_t version;
    float stored;
    float loaded;
  };
  // The old values fit (stored - 0.1) / 1.8 with a top of 1: 0.5 gives 0.4 / 1.8 = 0.2222, 1.0
  // gives 0.5, and 10 would give 5.5 and is held at 1. From 10004 the value is taken as it is.
  for (const Case& c : {Case{10003, 0.5f, 0.2222222f}, Case{10003, 10.0f, 1.0f}, Case{10001, 1.0f, 0.5f},
                        Case{10004, 0.5f, 0.5f}}) {
    Bytes bytes;
    // No spans, then the snapshot: 1 + 8 + 4 = 13 bytes up to and including the flake size, and
    // zeros for the other 57.
    bytes.I32(0).U8(0).F64(0).F32(c.stored).Zeros(70 - 13);
    DRWeatherListClass list;
    Load(list, bytes.b, c.version);
    EXPECT_FLOAT_EQ(list.WeatherSetting().flakeSize, c.loaded) << c.version << " " << c.stored;
  }
}

}  // namespace
