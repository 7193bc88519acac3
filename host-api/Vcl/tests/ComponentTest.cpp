// Ownership, names and lookup of components and controls.
#include <gtest/gtest.h>

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/Menus.h"
#include "Vcl/StdCtrls.h"

namespace {

// Counts the instances alive, to see who frees what.
int gAlive = 0;
struct TCounted : TComponent {
  explicit TCounted(TComponent* owner) : TComponent(owner) { ++gAlive; }
  ~TCounted() override { --gAlive; }
};
struct TCountedPanel : TPanel {
  explicit TCountedPanel(TComponent* owner) : TPanel(owner) { ++gAlive; }
  ~TCountedPanel() override { --gAlive; }
};

class ComponentTest : public ::testing::Test {
 protected:
  // The counter is shared by the whole file; starting from zero keeps one test's leftovers out of
  // the next one's numbers.
  void SetUp() override { gAlive = 0; }
};

// The owner lists three components but frees only the two made with CreateComponent. The count
// goes from 3 to 1, and the survivor must have lost its owner link, or it would point to a freed
// object.
TEST_F(ComponentTest, OwnerFreesWhatItOwnsAndForgetsWhatOthersHold) {
  auto owner = Create<TComponent>(nullptr);
  CreateComponent<TCounted>(owner.get());
  CreateComponent<TCounted>(owner.get());
  // Held by its own pointer, only listed by the owner.
  Owned<TCounted> held = Create<TCounted>(owner.get());
  EXPECT_EQ(owner->GetComponentCount(), 3);
  EXPECT_EQ(gAlive, 3);

  owner.reset();
  EXPECT_EQ(gAlive, 1);
  EXPECT_EQ(held->GetOwner(), nullptr);
  held.reset();
  EXPECT_EQ(gAlive, 0);
}

TEST_F(ComponentTest, ComponentFreedFirstLeavesItsOwner) {
  auto owner = Create<TComponent>(nullptr);
  TCounted* a = CreateComponent<TCounted>(owner.get());
  a->SetName("First");
  Owned<TCounted> b = Create<TCounted>(owner.get());
  // Two ways of freeing before the owner goes: resetting the Owned pointer, and FreeAndNil, which
  // also clears the variable. Either must take the component off the owner's list, or the owner
  // would later free it again.
  b.reset();
  FreeAndNil(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(owner->GetComponentCount(), 0);
  EXPECT_EQ(owner->FindComponent("First"), nullptr);
  EXPECT_EQ(gAlive, 0);
}

TEST_F(ComponentTest, FreeRefusesAComponentHeldByAnOwnedPointer) {
  Owned<TCounted> held = Create<TCounted>(nullptr);
  held->SetName("Held");
  try {
    // Deleting here would leave the Owned pointer to free the object a second time, so Free has to
    // throw, name the component and leave it alive.
    held->Free();
    FAIL() << "Free of a held component went through";
  } catch (const EZqError& e) {
    EXPECT_NE(std::string(e.what()).find("Held"), std::string::npos) << e.what();
  }
  EXPECT_EQ(gAlive, 1);
}

TEST_F(ComponentTest, NamesAreIdentifiersAndUniquePerOwnerWithoutCase) {
  auto owner = Create<TComponent>(nullptr);
  TComponent* a = CreateComponent<TComponent>(owner.get());
  TComponent* b = CreateComponent<TComponent>(owner.get());
  a->SetName("ButtonOK");
  // Three refusals for different reasons: the same name in another case, a space inside, and a
  // leading digit. None of them may spoil b, which accepts a valid name right after.
  EXPECT_THROW(b->SetName("buttonok"), EComponentError);
  EXPECT_THROW(b->SetName("Button OK"), EComponentError);
  EXPECT_THROW(b->SetName("1Button"), EComponentError);
  b->SetName("ButtonCancel");
  EXPECT_EQ(owner->FindComponent("BUTTONOK"), a);
  EXPECT_EQ(owner->FindComponent("ButtonCancel"), b);
  // Unnamed components never clash.
  CreateComponent<TComponent>(owner.get());
  CreateComponent<TComponent>(owner.get());
  EXPECT_EQ(owner->GetComponentCount(), 4);
}

// Ownership and parenting differ on purpose: the form owns the frame, the frame owns panel and
// button, and the label has no owner at all. FindNamed has to follow both kinds of link, while
// FindComponent looks only at what the form owns directly.
TEST_F(ComponentTest, FindNamedSearchesOwnedComponentsAndChildControlsDeep) {
  auto form = Create<TForm>(nullptr);
  auto* frame = CreateComponent<TFrame>(form.get());
  frame->SetName("FrameTable");
  frame->SetParent(form.get());
  // Owned by the frame, parented on a panel of the frame.
  auto* panel = CreateComponent<TPanel>(frame);
  panel->SetName("PanelTop");
  panel->SetParent(frame);
  auto* button = CreateComponent<TButton>(frame);
  button->SetName("ButtonApply");
  button->SetParent(panel);
  // A control placed on the form but owned by nobody.
  Owned<TLabel> label = Create<TLabel>(nullptr);
  label->SetName("LabelLoose");
  label->SetParent(panel);

  EXPECT_EQ(form->FindNamed<TButton>("ButtonApply"), button);
  // Reachable only through the parents, form to frame to panel to label, and asked for in another
  // case.
  EXPECT_EQ(form->FindNamed<TLabel>("labelloose"), label.get());
  EXPECT_EQ(form->FindComponent("ButtonApply"), nullptr);  // not the form's own
  EXPECT_EQ(panel->FindChildControl("ButtonApply"), button);

  try {
    form->FindNamed<TButton>("ButtonMissing");
    FAIL();
  } catch (const EZqError& e) {
    EXPECT_NE(std::string(e.what()).find("No component named \"ButtonMissing\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("TButton"), std::string::npos) << e.what();
  }
  try {
    // The name exists but the type does not fit, which must read differently from a missing name.
    form->FindNamed<TEdit>("PanelTop");
    FAIL();
  } catch (const EZqError& e) {
    EXPECT_NE(std::string(e.what()).find("is a TPanel, not a TEdit"), std::string::npos) << e.what();
  }
  label->SetParent(nullptr);
}

TEST_F(ComponentTest, ParentFreesChildrenWhoeverOwnsThemButNotHeldOnes) {
  auto form = Create<TForm>(nullptr);
  auto panel = Create<TPanel>(nullptr);
  panel->SetParent(form.get());
  TCountedPanel* owned = CreateComponent<TCountedPanel>(form.get());
  owned->SetParent(panel.get());
  Owned<TCountedPanel> held = Create<TCountedPanel>(nullptr);
  held->SetParent(panel.get());
  EXPECT_EQ(panel->GetControlCount(), 2);

  // Frees the panel while the form lives on. The child owned by the form goes with its parent and
  // must leave the form's list, hence 0 components; the held one stays alive without a parent.
  panel.reset();
  EXPECT_EQ(gAlive, 1);
  EXPECT_EQ(form->GetComponentCount(), 0);
  EXPECT_EQ(held->GetParent(), nullptr);
}

TEST_F(ComponentTest, RemovedComponentStaysOnItsPanelAndGoesWithIt) {
  auto form = Create<TForm>(nullptr);
  auto* panel = CreateComponent<TPanel>(form.get());
  panel->SetParent(form.get());
  auto* added = CreateComponent<TCountedPanel>(form.get());
  added->SetName("btnOffsetMode");
  added->SetParent(panel);

  // Only the owner link is cut; the parent link remains. Freeing the form then frees the panel,
  // and the panel frees the control, so the count still falls from 1 to 0.
  form->RemoveComponent(added);
  EXPECT_EQ(form->FindComponent("btnOffsetMode"), nullptr);
  EXPECT_EQ(added->GetOwner(), nullptr);
  EXPECT_EQ(added->GetParent(), panel);
  EXPECT_EQ(gAlive, 1);
  form.reset();
  EXPECT_EQ(gAlive, 0);
}

TEST_F(ComponentTest, InsertComponentMovesOwnership) {
  auto a = Create<TComponent>(nullptr);
  auto b = Create<TComponent>(nullptr);
  Owned<TCounted> c = Create<TCounted>(a.get());
  c->SetName("Moved");
  // Taken before the move, since c is empty once InsertComponent has the pointer. From then on b
  // alone keeps the component alive, and resetting b brings the count to 0.
  TCounted* raw = c.get();
  b->InsertComponent(std::move(c));
  EXPECT_EQ(raw->GetOwner(), b.get());
  EXPECT_EQ(a->GetComponentCount(), 0);
  EXPECT_EQ(b->FindComponent("Moved"), raw);
  b.reset();
  EXPECT_EQ(gAlive, 0);
}

TEST_F(ComponentTest, ReferencesToAFreedComponentAreCleared) {
  auto form = Create<TForm>(nullptr);
  auto* menu = CreateComponent<TPopupMenu>(form.get());
  auto* edit = CreateComponent<TEdit>(form.get());
  auto* other = CreateComponent<TEdit>(form.get());
  // Both ways, and the menu shared by two controls.
  edit->SetPopupMenu(menu);
  other->SetPopupMenu(menu);
  menu->SetPopupComponent(edit);
  other->SetPopupMenu(nullptr);  // letting go of one link keeps the others
  // The menu still refers to the edit, although the other edit has just dropped its own link to
  // that menu. Freeing the edit must clear the reference instead of leaving it dangling.
  edit->Free();
  EXPECT_EQ(menu->GetPopupComponent(), nullptr);
  other->SetPopupMenu(menu);
  menu->Free();
  EXPECT_EQ(other->GetPopupMenu(), nullptr);
}

TEST_F(ComponentTest, ControlCannotBecomeItsOwnAncestor) {
  auto outer = Create<TPanel>(nullptr);
  auto inner = Create<TPanel>(nullptr);
  inner->SetParent(outer.get());
  // Both the direct loop and the one through a child are refused, as a walk up the parents would
  // never end.
  EXPECT_THROW(outer->SetParent(inner.get()), EInvalidOperation);
  EXPECT_THROW(outer->SetParent(outer.get()), EInvalidOperation);
  inner->SetParent(nullptr);
}

TEST_F(ComponentTest, ClassNameIsTheMostDerivedClass) {
  auto form = Create<TForm>(nullptr);
  auto* edit = CreateComponent<TEdit>(form.get());
  edit->SetName("EditIP");
  EXPECT_EQ(edit->ClassName(), "TEdit");
  EXPECT_EQ(edit->Describe(), "TEdit \"EditIP\"");
  // Declared in an unnamed namespace, yet the reported name is the bare class name.
  TCounted counted(nullptr);
  EXPECT_EQ(counted.ClassName(), "TCounted");
}

}  // namespace
