// Placed-lot records: finding and removing them, which definitions may go,
// and an edited definition taking the place of the one it was made from.
#include <gtest/gtest.h>

#include "BayplannerMain.h"
#include "PLFrameReceiveModel.h"
#include "ParkingLotInstance.h"
#include "ParkingTestDrawings.h"
#include "TestHost.h"

namespace {

// The number goes into D1 alone, which is the field ObjectIds reads back, so a test can name a
// placed lot by a small integer.
TGUID Id(uint32_t n) {
  TGUID g;
  g.D1 = n;
  return g;
}

// Every lot made here is read from the same outline text, so tests tell the results apart by name,
// GUID or address and not by shape.
Owned<ParkingLotClass> Definition(const std::string& aName) {
  Owned<ParkingLotClass> lot = LotFromBody(OutlineXml());
  lot->SetName(aName);
  return lot;
}

// Keeps the order of the records, because the tests check positions as well as membership.
std::vector<uint32_t> ObjectIds(const ParkingLotInstancesClass& aRecords) {
  std::vector<uint32_t> ids;
  for (const auto& r : aRecords) ids.push_back(r->parking->GetCObjectInsId().D1);
  return ids;
}

}  // namespace

TEST(ParkingInstances, RemovingARecordMovesTheLastIntoItsPlace) {
  Owned<ParkingLotClass> a = Definition("A");
  ParkingLotInstancesClass records;
  for (uint32_t n : {1, 2, 3}) records.push_back(NewParkingLotInstance(*a, Id(n)));
  EXPECT_EQ(GetParkingLot(records, Id(2)), records[1]->parking.get());
  EXPECT_EQ(GetParkingLot(records, Id(9)), nullptr);
  RemoveParkingLot(Id(9), records);
  EXPECT_EQ(ObjectIds(records), (std::vector<uint32_t>{1, 2, 3}));
  // The last record fills the gap instead of the rest moving up: {1, 2, 3} without 1 becomes {3,
  // 2}, not {2, 3}. An index into the records therefore cannot be kept across a removal.
  RemoveParkingLot(Id(1), records);
  EXPECT_EQ(ObjectIds(records), (std::vector<uint32_t>{3, 2}));
  // parkingId names the definition a lot was placed from, while GetCObjectInsId names the placed
  // object.
  EXPECT_EQ(records[0]->parkingId, a->GetGuid());
}

TEST(ParkingInstances, ADefinitionUsedByAPlacedLotCannotBeDeleted) {
  Owned<ParkingLotClass> a = Definition("A"), b = Definition("B");
  ParkingLotInstancesClass records;
  records.push_back(NewParkingLotInstance(*a, Id(1)));
  EXPECT_FALSE(a->CanDelete(ParkingIdsOf(records)));
  EXPECT_TRUE(b->CanDelete(ParkingIdsOf(records)));
  // The ids are collected anew from the records for each check, so removing the one lot placed
  // from A frees A for deletion.
  RemoveParkingLot(Id(1), records);
  EXPECT_TRUE(a->CanDelete(ParkingIdsOf(records)));
}

TEST(ParkingInstances, AnEditedDefinitionRestylesItsLotsInPlaceAndKeepsItsPlace) {
  ParkingsClass parkings;
  for (const char* name : {"A", "B", "C"}) parkings.push_back(Definition(name));
  ParkingLotInstancesClass records;
  for (uint32_t n : {1, 2, 3}) records.push_back(NewParkingLotInstance(*parkings[1], Id(n)));
  // Lot 4 comes from A and serves as the control: replacing B must leave it alone.
  records.push_back(NewParkingLotInstance(*parkings[0], Id(4)));
  const ParkingLotClass* otherCopy = records[3]->parking.get();

  ParkingLotClass* old = parkings[1].get();
  Owned<ParkingLotClass> edited = old->Clone();
  edited->SetName("B2");
  edited->SetElementColor(pekStall, 0x00FF00);
  edited->p_colors[pekStall] = 0x00FF00;
  edited->SetThumbnail(Create<TBitmap>(58, 58));  // the editor's new thumbnail
  // Taken before the move below, which leaves edited empty.
  ParkingLotClass* replacement = edited.get();
  ASSERT_TRUE(ReplaceParkingLot(old, std::move(edited), parkings, records));

  EXPECT_EQ(parkings[1].get(), replacement);
  EXPECT_EQ(parkings[1]->GetName(), "B2");
  // Clone marks its result as a clone, so the mark has to be gone once the copy stands in the list
  // as a definition.
  EXPECT_FALSE(parkings[1]->GetIsClone());
  EXPECT_EQ(ObjectIds(records), (std::vector<uint32_t>{1, 2, 3, 4}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i]->parking->GetName(), "B2");
    EXPECT_EQ(records[i]->parking->GetColor(pekStall), 0x00FF00u);
    EXPECT_EQ(records[i]->parkingId, replacement->GetGuid());
    EXPECT_EQ(records[i]->parking->GetThumbnail(), replacement->GetThumbnail());
  }
  // Comparing addresses shows that the lot of A is still the same object, not an equal one built
  // again.
  EXPECT_EQ(records[3]->parking.get(), otherCopy);
  EXPECT_EQ(records[3]->parking->GetName(), "A");
  // What is not in the list is not replaced.
  Owned<ParkingLotClass> stranger = Definition("X");
  EXPECT_FALSE(ReplaceParkingLot(stranger.get(), Definition("Y"), parkings, records));
  EXPECT_EQ(parkings.size(), 3u);
}

TEST(ParkingInstances, AReplacementRefillsTheDetailToolsListAndKeepsTheStoredOrder) {
  TZqTestHost host;
  host->NewProject("bay");
  auto plugin = Create<TZqBayplanner>();
  for (const char* name : {"A", "B", "C"}) plugin->parkings.push_back(Definition(name));
  host->OpenDetailTool();
  TParkingLotFrameReceiveModel& frame = *ZqMust(plugin->FrameReceiveModelSheet());
  frame.ComboBoxParkingLot->SetItemIndex(1);
  Owned<ParkingLotClass> edited = plugin->parkings[1]->Clone();
  edited->SetName("B2");
  ParkingLotClass* replacement = edited.get();
  plugin->ReplaceDefinition(plugin->parkings[1].get(), std::move(edited));
  ASSERT_EQ(frame.ComboBoxParkingLot->GetItems().GetCount(), 3);
  // The list items point straight at the definitions, so after a replacement each must match the
  // new contents of parkings, index by index.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(frame.ComboBoxParkingLot->GetItems().GetObject(i), plugin->parkings[static_cast<size_t>(i)].get());
  EXPECT_EQ(frame.GetCurrentParkingLot(), replacement);
  plugin->SaveToProject();
  // Stored names are numbered from 0 in list order, so the second definition is found under
  // Name_1.
  EXPECT_EQ(host->Project()->GetPluginData(BAYPLANNER_DATA_ID, "Name_1"), "B2");
}
