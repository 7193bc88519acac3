// The profiles and types page: profile names, the type tree and its
// profile list, the picture combo's model list, downloads and removals.
#include "MicroSimEditorTestSupport.h"
#include "Vcl/StdCtrls.h"
#include "model/MicroSimElements.h"
#include "model/MicroSimSimulation.h"

namespace {

// Fixture helpers that put profiles and simulations straight into the plug-in object. The page's
// trees do not show these until its Fill methods run, so a test adds data, fills, then finds rows
// with Node and edits them with EditCombo.
class MicroSimProfiles : public MicroSimEditorTest {
 protected:
  ProfileClass& AddProfile(const std::string& aName) {
    // The list holds owning pointers, so the returned reference survives later additions and ends
    // with the profile's removal.
    plugin->Profiles().push_back(Create<ProfileClass>());
    plugin->Profiles().back()->name = aName;
    return *plugin->Profiles().back();
  }
  // A simulation whose elements have these type names.
  SimulationClass& AddSimulation(std::initializer_list<const char*> aTypes) {
    SimulationClass& s = *plugin->Simulations().CreateSimulation();
    for (const char* type : aTypes) s.GetElements()->NewElement("MovingElementClass")->SetTypeName(type);
    return s;
  }
  // The cell's editor, started as the user does.
  TComboEditLink& EditCombo(TVirtualStringTree& aTree, PVirtualNode aNode, TColumnIndex aColumn = NoColumn) {
    // The link stays with the tree; callers use the reference only until EndEditNode or
    // CancelEditNode.
    EXPECT_TRUE(aTree.EditNode(aNode, aColumn));
    auto* link = dynamic_cast<TComboEditLink*>(aTree.GetEditLink().get());
    // A reference cannot be null, so a wrong editor type throws, and the test framework reports
    // that as a failure.
    if (!link) throw std::logic_error("no combo editor");
    return *link;
  }
  std::vector<std::string> Items(const TStrings& aItems) {
    std::vector<std::string> items;
    for (int i = 0; i < aItems.GetCount(); ++i) items.push_back(aItems.Get(i));
    return items;
  }
  PVirtualNode Node(TVirtualStringTree& aTree, unsigned aTop, int aChild = -1) {
    // Counts from 0 along the top rows, then along that row's children; with aChild left at -1 the
    // top row itself is returned. Node(tree, 0, 0) is the first child of the first row.
    PVirtualNode node = aTree.GetFirstChild(nullptr);
    for (unsigned i = 0; i < aTop && node; ++i) node = aTree.GetNextSibling(node);
    if (node && aChild >= 0) {
      node = aTree.GetFirstChild(node);
      for (int i = 0; i < aChild && node; ++i) node = aTree.GetNextSibling(node);
    }
    return ZqMust(node, "tree node");
  }
};

}  // namespace

TEST_F(MicroSimProfiles, ANewProfileTakesTheNextNumberAfterTheHighestWhenItsNameIsTaken) {
  AddProfile("Profile 3");
  AddProfile("Buses");
  TFormMicroSimSettings& f = ShowPage(TFormMicroSimSettings::PAGE_PROFILES);
  f.FillTreeViewProfile();
  // The highest number in use is 3, as "Buses" has none, so the new profile gets 4.
  f.BtAddProfile->Click();
  ASSERT_EQ(plugin->Profiles().size(), 3u);
  EXPECT_EQ(plugin->Profiles().back()->name, "Profile 4");
  EXPECT_EQ(f.TreeViewProfile->GetText(Node(*f.TreeViewProfile, 2), 0), "Profile 4");
  // A free name stays; confirming a taken one gives the next number.
  EXPECT_EQ(f.CheckProfileName("Lorries"), "Lorries");
  // Profile 4 now exists, so the next number is 5.
  EXPECT_EQ(f.CheckProfileName("Buses"), "Profile 5");
  EXPECT_TRUE(host->GetProjectChanged());
}

TEST_F(MicroSimProfiles, TheTypeEditorOffersTheProfilesAfterUndefinedAndNothingWithoutProfiles) {
  AddSimulation({"Car", "Bus"});
  TFormMicroSimSettings& f = ShowPage(TFormMicroSimSettings::PAGE_PROFILES);
  // FillTypesList must come before FillTreeViewType: the first gathers one entity type per type
  // name, the second builds the rows from them.
  f.FillTypesList();
  f.FillTreeViewType();
  ASSERT_EQ(plugin->EntityTypes().size(), 2u);
  PVirtualNode carProfile = Node(*f.TreeViewType, 0, 0);
  EXPECT_EQ(f.TreeViewType->GetText(carProfile, NoColumn), "Undefined Profile");
  // Without profiles the list lacks even the undefined entry, although the cell shows it.
  EXPECT_TRUE(Items(EditCombo(*f.TreeViewType, carProfile).GetPickList()).empty());
  f.TreeViewType->CancelEditNode();
  AddProfile("Cars");
  // The tree is not filled again after the profile is added, so the pick list has to be built when
  // editing starts.
  EXPECT_EQ(Items(EditCombo(*f.TreeViewType, carProfile).GetPickList()),
            (std::vector<std::string>{"Undefined Profile", "Cars"}));
  f.TreeViewType->CancelEditNode();
}

TEST_F(MicroSimProfiles, BindingATypeBindsEveryElementOfThatNameInEverySimulation) {
  SimulationClass& a = AddSimulation({"Car", "Bus"});
  SimulationClass& b = AddSimulation({"Car"});
  ProfileClass& cars = AddProfile("Cars");
  TFormMicroSimSettings& f = ShowPage(TFormMicroSimSettings::PAGE_PROFILES);
  f.FillTypesList();
  f.FillTreeViewType();
  PVirtualNode carProfile = Node(*f.TreeViewType, 0, 0);
  // The choice reaches the types only when EndEditNode commits it. The elements are then checked
  // through their own p_InstanceType, in both simulations, and Bus must stay without a profile.
  EditCombo(*f.TreeViewType, carProfile).GetComboBox()->SelectItem("Cars");
  ASSERT_TRUE(f.TreeViewType->EndEditNode());
  EXPECT_EQ(plugin->EntityTypes()[0]->GetProfile(), &cars);
  EXPECT_EQ(a.GetElements()->GetElement(0)->p_InstanceType->GetProfile(), &cars);
  EXPECT_EQ(b.GetElements()->GetElement(0)->p_InstanceType->GetProfile(), &cars);
  EXPECT_EQ(a.GetElements()->GetElement(1)->p_InstanceType->GetProfile(), nullptr);
  EXPECT_EQ(f.TreeViewType->GetText(carProfile, NoColumn), "Cars");
  // A later simulation's element of that name takes the list type's profile.
  SimulationClass& c = AddSimulation({"Car"});
  f.FillTypesList();
  EXPECT_EQ(c.GetElements()->GetElement(0)->p_InstanceType->GetProfile(), &cars);
  // The second FillTypesList finds Car again and must not list it twice.
  EXPECT_EQ(plugin->EntityTypes().size(), 2u);
}

TEST_F(MicroSimProfiles, ADeletedProfileLeavesItsTypesUndefined) {
  SimulationClass& s = AddSimulation({"Car"});
  ProfileClass& cars = AddProfile("Cars");
  cars.AddModel();
  // Set on the element alone: FillTypesList has to carry the profile from there to the list's type
  // of that name.
  s.GetElements()->GetElement(0)->p_InstanceType->SetProfile(&cars);
  TFormMicroSimSettings& f = ShowPage(TFormMicroSimSettings::PAGE_PROFILES);
  f.FillTypesList();
  ASSERT_EQ(plugin->EntityTypes()[0]->GetProfile(), &cars);
  f.FillTreeViewType();
  f.FillTreeViewProfile();
  // DeleteProfileModel goes by the row's level: a child row takes away one model, a top row the
  // whole profile. The reference cars must not be used after the second call, since its profile is
  // gone.
  f.DeleteProfileModel(Node(*f.TreeViewProfile, 0, 0));
  EXPECT_TRUE(cars.p_PropModel.empty());
  f.DeleteProfileModel(Node(*f.TreeViewProfile, 0));
  EXPECT_TRUE(plugin->Profiles().empty());
  EXPECT_EQ(plugin->EntityTypes()[0]->GetProfile(), nullptr);
  EXPECT_EQ(s.GetElements()->GetElement(0)->p_InstanceType->GetProfile(), nullptr);
  EXPECT_EQ(f.TreeViewType->GetText(Node(*f.TreeViewType, 0, 0), NoColumn), "Undefined Profile");
}

TEST_F(MicroSimProfiles, ThePictureComboSetsTheModelAndOnlyATruckKeepsItsTrailer) {
  TZqHostThreeDeeModel* truck = World().AddModel("Lorry", ZqModelKind::Truck);
  TZqHostThreeDeeModel* car = World().AddModel("Saloon", ZqModelKind::Car);
  TZqHostQuakeIII* walker = World().AddQuakeIII("Walker");
  TZqHostThreeDeeModel* trailer = World().AddModel("Box trailer", ZqModelKind::Truck);
  ProportionedModelClass& row = *AddProfile("Mixed").AddModel();
  TFormMicroSimSettings& f = ShowPage(TFormMicroSimSettings::PAGE_PROFILES);
  f.FillTreeViewProfile();
  struct Case {
    const char* pick;
    IZqDBObject* model;
    bool keepsTrailer;
  } cases[] = {{"Lorry", truck, true}, {"Saloon", car, false}, {"Walker", walker, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    // Set again in each round, because the previous pick may have cleared it.
    row.trailer = trailer;
    TComboEditLink& combo = EditCombo(*f.TreeViewProfile, Node(*f.TreeViewProfile, 0, 0), 0);
    EXPECT_NE(dynamic_cast<TZqGraphicComboEditLink*>(&combo), nullptr);
    combo.GetComboBox()->SelectItem(c.pick);
    ASSERT_TRUE(f.TreeViewProfile->EndEditNode());
    EXPECT_TRUE(ZqSameObject(row.model, c.model));
    EXPECT_EQ(row.trailer != nullptr, c.keepsTrailer);
    EXPECT_EQ(f.TreeViewProfile->GetText(Node(*f.TreeViewProfile, 0, 0), 0), c.pick);
  }
}

TEST_F(MicroSimProfiles, ADownloadedModelJoinsThePickListAndARemovedOneLeavesItsNamesake) {
  TZqHostThreeDeeModel* first = World().AddModel("Twin", ZqModelKind::Car);
  TZqHostThreeDeeModel* second = World().AddModel("Twin", ZqModelKind::Car);
  AddProfile("Cars").AddModel();
  TFormMicroSimSettings& f = ShowPage(TFormMicroSimSettings::PAGE_PROFILES);
  f.FillTreeViewProfile();
  const size_t before = f.p_modelList->GetCount();
  // The download dialog is scripted in advance: when the button opens FormDownload, the name is
  // entered and OK returned. The cast to a reference throws if EditName is no TEdit.
  dialogs.ExpectForm("FormDownload", [](TCustomForm& aForm) {
    dynamic_cast<TEdit&>(*aForm.FindComponent("EditName")).SetText("Coach");
    return mrOk;
  });
  f.BtDownloadModel->Click();
  ASSERT_EQ(static_cast<size_t>(f.p_modelList->GetCount()), before + 1);
  EXPECT_EQ(f.p_modelList->Get(f.p_modelList->GetCount() - 1), "Coach");
  std::vector<std::string> offered = Items(EditCombo(*f.TreeViewProfile, Node(*f.TreeViewProfile, 0, 0), 0).GetPickList());
  EXPECT_NE(std::find(offered.begin(), offered.end(), "Coach"), offered.end());
  f.TreeViewProfile->CancelEditNode();

  // The removal goes by object, not by name, so of the two entries called Twin one must stay.
  f.UpdateLists(first);
  int twins = 0;
  for (int i = 0; i < f.p_modelList->GetCount(); ++i)
    if (f.p_modelList->Get(i) == "Twin") ++twins;
  EXPECT_EQ(twins, 1);
  offered = Items(EditCombo(*f.TreeViewProfile, Node(*f.TreeViewProfile, 0, 0), 0).GetPickList());
  f.TreeViewProfile->CancelEditNode();
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "Twin"), 1);
  // The one left is the other resource, still chosen by its name.
  ProportionedModelClass& row = *plugin->Profiles()[0]->p_PropModel[0];
  // The model is set directly, past the combo. The cell's text depends on the form's model list:
  // second is still in it, while first was taken out and gives a blank.
  row.model = second;
  EXPECT_EQ(f.TreeViewProfile->GetText(Node(*f.TreeViewProfile, 0, 0), 0), "Twin");
  row.model = first;
  EXPECT_EQ(f.TreeViewProfile->GetText(Node(*f.TreeViewProfile, 0, 0), 0), "");
}

TEST_F(MicroSimProfiles, ThePictureComboDrawsEachModelsThumbnailAndBlanksOtherEntries) {
  TZqTempFolder pictures;
  TBitmap red(8, 8);
  red.Fill({255, 0, 0, 255});
  red.SaveToFile(pictures.File("red.png"));
  World().AddModel("Pictured", ZqModelKind::Car)->SetPicture(pictures.File("red.png"));
  World().AddModel("Plain", ZqModelKind::Car);
  AddProfile("Cars").AddModel();
  TFormMicroSimSettings& f = ShowPage(TFormMicroSimSettings::PAGE_PROFILES);
  f.FillTreeViewProfile();
  f.TreeViewProfile->FullExpand();
  auto& combo = dynamic_cast<TZqGraphicComboEditLink&>(EditCombo(*f.TreeViewProfile, Node(*f.TreeViewProfile, 0, 0), 0));
  TComboBox& box = *combo.GetComboBox();
  // This entry has no model behind it, so there is no thumbnail to draw.
  box.GetItems().AddObject("nothing", nullptr);
  const int height = box.GetItemHeight();
  // The sheet gives each item one full slot, and the blue fill makes a spot that was never painted
  // differ from both red and white.
  TBitmap sheet(120, height * box.GetItems().GetCount());
  sheet.Fill({0, 0, 255, 255});
  TZqCanvas canvas(sheet);
  box.PaintTo(canvas);
  // Items are stacked from the top, so an item's first pixel row is its index times the height:
  // index 2 starts at 2 * height. Column 60 is the middle of the 120.
  auto row = [&](const std::string& aName) { return box.GetItems().IndexOf(aName) * height; };
  // The thumbnail near the top of its item, centred across.
  EXPECT_EQ(sheet.GetPixelColor(60, row("Pictured") + 2), clRed);
  EXPECT_NE(sheet.GetPixelColor(60, row("Plain") + 2), clRed);
  EXPECT_EQ(sheet.GetPixelColor(60, row("nothing") + 2), clWhite);
  f.TreeViewProfile->CancelEditNode();
}

TEST_F(MicroSimProfiles, AddingAModelOpensItsPictureComboOnTheFirstModel) {
  World().AddModel("Saloon", ZqModelKind::Car);
  ProfileClass& cars = AddProfile("Cars");
  TFormMicroSimSettings& f = ShowPage(TFormMicroSimSettings::PAGE_PROFILES);
  f.FillTreeViewProfile();
  f.TreeViewProfile->SetFocusedNode(Node(*f.TreeViewProfile, 0));
  // Any open editor is closed first, so the one found after the click was opened by the button.
  f.TreeViewProfile->CancelEditNode();
  f.BtAddModel->Click();
  ASSERT_EQ(cars.p_PropModel.size(), 1u);
  EXPECT_EQ(cars.p_PropModel[0]->weight, 1);
  ASSERT_TRUE(f.TreeViewProfile->IsEditing());
  auto* combo = dynamic_cast<TComboEditLink*>(f.TreeViewProfile->GetEditLink().get());
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->GetComboBox()->GetDroppedDown());
  EXPECT_EQ(combo->GetItemIndex(), 0);
  // Nothing is picked by hand; ending the edit with index 0 shown has to store the first model.
  ASSERT_TRUE(f.TreeViewProfile->EndEditNode());
  EXPECT_NE(cars.p_PropModel[0]->model, nullptr);
  // The weight, a whole number from 1 to 99.
  f.TreeViewProfile->SetText(Node(*f.TreeViewProfile, 0, 0), 1, "7");
  EXPECT_EQ(cars.p_PropModel[0]->weight, 7);
}
