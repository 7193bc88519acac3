// The profiles and types page and the model list it offers.
#include <algorithm>
#include <charconv>

#include "MicroSimSettings.h"
#include "SwarmcastResIDs.h"
#include "ZqPluginControls/ZqDrawing.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/MicroSimElements.h"
#include "model/MicroSimSimulation.h"
#include "model/MicroSimSimulationList.h"
#include "model/MicroSimAnimation.h"
#include "model/MicroSimSimulationList.h"

namespace {

// Resource numbers of this page's texts; three of them are the column hints set at the end of
// ConnectProfilesPage().
constexpr int TEXT_UNDEFINED_PROFILE = 28, TEXT_PROFILE = 29, TEXT_SELECT_MODEL = 30, TEXT_PROPORTION = 35,
              TEXT_DELETE = 37;
// The kinds handed to the host's download dialog by the two download buttons.
constexpr int DOWNLOAD_MODELS = 1, DOWNLOAD_CHARACTERS = 28;
// Column 0 holds the profile name or the model and column 1 the weight. The column table and the
// hints in ConnectProfilesPage() rely on the same order.
constexpr TColumnIndex DELETE_COLUMN = 2;

// A model-list entry's object: the resource.
class TModelListEntry : public TObject {
 public:
  explicit TModelListEntry(IZqDBObject* aResource) : resource(aResource) {}
  // A plain pointer that the entry doesn't own. RemoveFromModelList() takes the entry out when its
  // resource is to disappear from the list.
  IZqDBObject* resource;
};

// Gives nullptr for a missing object as well as for one of another class, so callers need a single
// test.
IZqDBObject* EntryResource(TObject* aObject) {
  auto* entry = dynamic_cast<TModelListEntry*>(aObject);
  return entry ? entry->resource : nullptr;
}

// The resource's name, by the first of the three kinds it is.
std::string ResourceName(IZqUnknown* aResource) {
  if (auto* model = Supports<IZqThreeDeeStudio>(aResource)) return model->GetName();
  if (auto* md3 = Supports<IZqQuakeIII>(aResource)) return md3->GetModelName();
  if (auto* scene = Supports<IZqFBXScene>(aResource)) return scene->GetName();
  return "";
}

// The picture file of the resource or camera target; "" for none.
std::string PictureOf(IZqUnknown* aObject) {
  if (auto* model = Supports<IZqThreeDeeStudio>(aObject)) return model->GetPicture();
  if (auto* md3 = Supports<IZqQuakeIII>(aObject)) return md3->GetPicture();
  if (auto* scene = Supports<IZqFBXScene>(aObject)) return scene->GetPicture();
  if (auto* target = Supports<IZqCameraTarget>(aObject)) return target->GetPicture();
  return "";
}

// The thumbnail read from its file; nullptr when there is none or it is no picture.
Owned<TBitmap> ReadPicture(IZqUnknown* aObject) {
  const std::string file = PictureOf(aObject);
  if (file.empty()) return nullptr;
  try {
    // Only EZqError is turned into "no picture"; other exceptions pass through to the caller.
    return LoadPictureBitmap(file);
  } catch (const EZqError&) {
    return nullptr;
  }
}

// The node data is an untyped pointer and the cast isn't checked, so T must be the very type that
// was stored. The node's level tells which one that is: in the profile tree level 0 holds a
// ProfileClass and level 1 a ProportionedModelClass, in the type tree an InstanceTypeClass and a
// ProfileClass. The result is nullptr for a null node or for null data.
template <class T>
T* NodeObject(const TBaseVirtualTree& aTree, PVirtualNode aNode) {
  return aNode ? static_cast<T*>(*aTree.GetNodeData<void*>(aNode)) : nullptr;
}

void ProjectChanged(TFormMicroSimSettings& aForm) {
  if (IZqApplicationServices* services = aForm.Swarmcast().Services()) services->SetProjectChanged(true);
}

}  // namespace

// The picture combos' painter: each entry's picture with its caption.
class TMicroSimCustomGraphicClass : public IComboCustomDraw {
 public:
  void ComboDrawItem(TComboEditLink*, TComboBox* aCombo, int aIndex, const TRect& aRect, TOwnerDrawState) override {
    TZqCanvas* canvas = aCombo->GetCanvas();
    // The index can be -1 when nothing is selected, so it is checked at both ends.
    if (!canvas || aIndex < 0 || aIndex >= aCombo->GetItems().GetCount()) return;
    IZqDBObject* resource = EntryResource(aCombo->GetItems().GetObject(aIndex));
    IZqUnknown* drawn = nullptr;
    // Takes the first interface the resource answers to, in the order listed.
    for (IZqUnknown* kind : std::initializer_list<IZqUnknown*>{Supports<IZqThreeDeeStudio>(resource),
                                                              Supports<IZqQuakeIII>(resource),
                                                              Supports<IZqFBXScene>(resource),
                                                              Supports<IZqCameraTarget>(resource)})
      if (kind && !drawn) drawn = kind;
    // An entry without a usable resource still has its rectangle painted, so nothing drawn there
    // earlier shows through.
    if (!drawn) {
      canvas->GetBrush().Color = clWhite;
      canvas->FillRect(aRect);
      return;
    }
    std::string caption = aCombo->GetItems().Get(aIndex);
    // Entries are listed under their resource's name, which may be empty; the name is then asked
    // for again from the resource itself.
    if (caption.empty()) caption = ResourceName(drawn);
    Owned<TBitmap> picture = ReadPicture(drawn);
    if (picture) {
      // Leaves room for the caption under the picture. In a row 70 high with text 14 high the
      // picture becomes 70 - 14 - 2 = 54 high and 70 wide, the width being taken from the row's
      // height. The max() keeps the bitmap at least one pixel high when the row is too low for
      // both.
      const int height = aRect.Height() - canvas->TextHeight(caption) - 2;
      auto sized = Create<TBitmap>(aRect.Height(), std::max(height, 1));
      sized->StretchDraw(TRect{0, 0, sized->GetWidth(), sized->GetHeight()}, *picture);
      picture = std::move(sized);
    }
    DrawBitmapInRect(picture.get(), caption, *canvas, aRect, false);
  }
  // Left empty because the combo uses csOwnerDrawFixed, where each item has the height given by
  // SetItemHeight().
  void ComboMeasureItem(TComboEditLink*, TComboBox*, int, int&) override {}
};

// Sets up both trees and gives them their handlers. The trees store only pointers to profiles,
// model rows and types, and the handlers fetch the texts from those objects when asked. An edit
// runs from OnFocusChanged through OnCreateEditor, which keeps the edit link in a member, to
// OnNewText, which reads the chosen object from that link.
void TFormMicroSimSettings::ConnectProfilesPage() {
  // Focusing a cell starts editing it, unless the focus came from an edit
  // starting there.
  using TCell = std::pair<PVirtualNode, TColumnIndex>;
  // Shared pointers, because the handlers outlive this method and the pair for each tree must see
  // the same cell: OnCreateEditor writes it and OnFocusChanged reads and clears it.
  auto profileStarting = std::make_shared<TCell>(nullptr, NoColumn);
  auto typeStarting = std::make_shared<TCell>(nullptr, NoColumn);
  p_graphicDrawingHelperIntf = std::make_shared<TMicroSimCustomGraphicClass>();
  // Each node carries exactly one pointer, which NodeObject() reads back.
  TreeViewProfile->SetNodeDataSize(sizeof(void*));
  TreeViewType->SetNodeDataSize(sizeof(void*));
  TreeViewProfile->SetDefaultNodeHeight(70);
  TreeViewProfile->GetTreeOptions().MiscOptions = {toEditable, toGridExtensions};
  TreeViewType->GetTreeOptions().MiscOptions = {toEditable};
  TreeViewType->GetTreeOptions().SelectionOptions = {toMultiSelect};
  TreeViewType->GetHeader().SetHeight(17);
  TreeViewProfile->GetHeader().SetHeight(10);
  // In column order: name or model, right-aligned weight, delete picture.
  const struct {
    int width;
    TAlignment alignment;
  } columns[] = {{160, taLeftJustify}, {35, taRightJustify}, {19, taLeftJustify}};
  for (const auto& c : columns) {
    TVirtualTreeColumn* column = TreeViewProfile->GetHeader().GetColumns().Add();
    column->SetWidth(c.width);
    column->SetAlignment(c.alignment);
  }

  TreeViewProfile->OnGetText = [this](TBaseVirtualTree* aTree, PVirtualNode aNode, TColumnIndex aColumn,
                                      TVSTTextType, std::string& aText) {
    aText.clear();
    // A profile has text only in column 0; its other columns stay empty.
    if (aTree->GetNodeLevel(aNode) == 0) {
      if (const auto* profile = NodeObject<ProfileClass>(*aTree, aNode); profile && aColumn == 0) aText = profile->name;
      return;
    }
    auto* row = NodeObject<ProportionedModelClass>(*aTree, aNode);
    if (!row) return;
    if (aColumn == 1) aText = std::to_string(row->weight);
    // The list exists only between showing and closing the window, so without it the model's cell
    // stays empty.
    if (aColumn != 0 || !row->model || !p_modelList) return;
    // Looks the model up by identity, so two resources with the same name aren't confused. A model
    // that is not in the list leaves the text empty.
    for (int i = 0; i < p_modelList->GetCount(); ++i)
      if (ZqSameObject(EntryResource(p_modelList->GetObject(i)), row->model)) {
        aText = p_modelList->Get(i);
        if (aText.empty()) aText = ResourceName(row->model);
        return;
      }
  };
  TreeViewProfile->OnEditing = [this](TBaseVirtualTree* aTree, PVirtualNode aNode, TColumnIndex aColumn,
                                      bool& aAllowed) {
    // Editing needs Stopped() to hold. A profile can be edited in column 0 only, a model row in
    // columns 0 and 1; the delete column and NoColumn are refused.
    aAllowed = Stopped() && aColumn != DELETE_COLUMN && aColumn >= 0 &&
               (aColumn == 0 || aTree->GetNodeLevel(aNode) == 1);
  };
  TreeViewProfile->OnCreateEditor = [this, profileStarting](TBaseVirtualTree* aTree, PVirtualNode aNode,
                                                            TColumnIndex aColumn, std::shared_ptr<IVTEditLink>& aLink) {
    *profileStarting = {aNode, aColumn};
    // The editor follows the cell: plain text for a profile's name, a number field for a weight,
    // the picture combo for a model.
    if (aTree->GetNodeLevel(aNode) == 0) {
      aLink = std::make_shared<TStringEditLink>();
    } else if (aColumn == 1) {
      aLink = std::make_shared<TZqRealEditLink>(0, 1, 99, true, 1);
    } else {
      auto combo = std::make_shared<TZqGraphicComboEditLink>(p_graphicDrawingHelperIntf);
      combo->SetStyle(csOwnerDrawFixed);
      combo->SetDropDownCount(10);
      // The combo's items get the tree's row height, which is what the painter divides between
      // picture and caption.
      combo->SetItemHeight(TreeViewProfile->GetDefaultNodeHeight());
      if (p_modelList) combo->GetPickList().Assign(*p_modelList);
      aLink = combo;
      // OnNewText receives only the text, so the link is kept to get at the selected entry's
      // object.
      p_currentEditLink = combo;
    }
  };
  TreeViewProfile->OnNewText = [this](TBaseVirtualTree* aTree, PVirtualNode aNode, TColumnIndex aColumn,
                                      const std::string& aText) {
    // Meaningful only for a model row. On a profile node this pointer really refers to a
    // ProfileClass, so it must not be used before the level is checked.
    auto* row = NodeObject<ProportionedModelClass>(*aTree, aNode);
    if (aTree->GetNodeLevel(aNode) == 0) {
      auto* profile = NodeObject<ProfileClass>(*aTree, aNode);
      // An empty name is ignored, and a name already in use comes back from CheckProfileName() as
      // a numbered one.
      if (profile && aColumn == 0 && !aText.empty()) profile->name = CheckProfileName(aText);
    } else if (!row) {
      return;
    } else if (aColumn == 1) {
      int weight = 0;
      // Text that doesn't start with a number leaves the old weight. Parsing stops at the first
      // character that doesn't fit, so "7.5" stores 7.
      if (std::from_chars(aText.data(), aText.data() + aText.size(), weight).ec == std::errc()) row->weight = weight;
    } else if (aColumn == 0) {
      auto* combo = dynamic_cast<TComboEditLink*>(p_currentEditLink.get());
      // The selected object decides, not the text, since names need not be unique. When it is none
      // of the three kinds, the row keeps its model and trailer.
      IZqDBObject* chosen = combo ? EntryResource(combo->GetSelectedObject()) : nullptr;
      if (auto* model = Supports<IZqThreeDeeStudio>(chosen)) {
        row->model = model;
        // Only a truck keeps its trailer.
        if (model->GetModelType() != ZqModelKind::Truck) row->trailer = nullptr;
      } else if (Supports<IZqQuakeIII>(chosen) || Supports<IZqFBXScene>(chosen)) {
        row->model = chosen;
        row->trailer = nullptr;
      }
      TreeViewProfile->Repaint();
    }
    ProjectChanged(*this);
  };
  TreeViewProfile->OnGetImageIndex = [this](TBaseVirtualTree* aTree, PVirtualNode aNode, TVTImageKind,
                                            TColumnIndex aColumn, bool&, int& aIndex) {
    if (aColumn == 0 && aTree->GetNodeLevel(aNode) == 0) aIndex = 3;
    if (aColumn == DELETE_COLUMN && !delcolHidden)
      aIndex = aNode->GetCheckState() == csCheckedPressed || aNode->IsSelected() ? 0 : 1;
  };
  TreeViewProfile->OnFocusChanged = [this, profileStarting](TBaseVirtualTree* aTree, PVirtualNode aNode,
                                                            TColumnIndex aColumn) {
    // The exchange compares the recorded cell and clears it in one step. When OnCreateEditor has
    // just recorded row 5, column 0 and the focus arrives there, nothing more is started; the next
    // focus on that cell finds the record cleared and opens the editor.
    if (!aNode || std::exchange(*profileStarting, TCell{nullptr, NoColumn}) == TCell{aNode, aColumn}) return;
    BtAddModel->SetEnabled(Stopped());
    // A weight cell isn't opened by focus alone; a profile node or a model cell is.
    if (aColumn == 0 || aTree->GetNodeLevel(aNode) == 0) aTree->EditNode(aNode, aColumn);
  };
  // The delete column: pressed on a row, released on the same row.
  TreeViewProfile->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int aX, int aY) {
    // Cleared first, so a press elsewhere can't combine with an earlier one into a deletion.
    p_deletePressed = nullptr;
    if (!Stopped() || TreeViewProfile->GetColumnAt(aX) != DELETE_COLUMN) return;
    p_deletePressed = TreeViewProfile->GetNodeAt(aX, aY);
    // The pressed state is what OnGetImageIndex looks at to show the button as held down.
    if (p_deletePressed) TreeViewProfile->SetCheckState(p_deletePressed, csCheckedPressed);
  };
  TreeViewProfile->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int aX, int aY) {
    // Taken out of the member before anything is deleted, so no pointer to a freed node stays
    // behind.
    PVirtualNode pressed = std::exchange(p_deletePressed, nullptr);
    if (pressed && TreeViewProfile->GetColumnAt(aX) == DELETE_COLUMN && TreeViewProfile->GetNodeAt(aX, aY) == pressed) {
      // Has to come before the deletion, which frees the node.
      TreeViewProfile->SetCheckState(pressed, csUncheckedNormal);
      DeleteProfileModel(pressed);
    }
    ProjectChanged(*this);
  };

  TreeViewType->OnGetText = [this](TBaseVirtualTree* aTree, PVirtualNode aNode, TColumnIndex, TVSTTextType,
                                   std::string& aText) {
    if (aTree->GetNodeLevel(aNode) == 0) {
      const auto* type = NodeObject<InstanceTypeClass>(*aTree, aNode);
      aText = type ? type->p_Name : std::string();
      return;
    }
    const ProfileClass* profile = NodeObject<ProfileClass>(*aTree, aNode);
    // A null profile is normal here and means the type has none assigned yet.
    aText = profile && !profile->name.empty() ? profile->name : SwarmcastText(TEXT_UNDEFINED_PROFILE);
  };
  TreeViewType->OnEditing = [](TBaseVirtualTree* aTree, PVirtualNode aNode, TColumnIndex, bool& aAllowed) {
    // Type names are fixed; only the profile under a type can be chosen.
    aAllowed = aTree->GetNodeLevel(aNode) == 1;
  };
  TreeViewType->OnFocusChanged = [typeStarting](TBaseVirtualTree* aTree, PVirtualNode aNode, TColumnIndex aColumn) {
    if (std::exchange(*typeStarting, TCell{nullptr, NoColumn}) == TCell{aNode, aColumn}) return;
    if (aNode && aTree->GetNodeLevel(aNode) == 1) aTree->EditNode(aNode, aColumn);
  };
  TreeViewType->OnCreateEditor = [this, typeStarting](TBaseVirtualTree*, PVirtualNode aNode, TColumnIndex aColumn,
                                                      std::shared_ptr<IVTEditLink>& aLink) {
    *typeStarting = {aNode, aColumn};
    auto combo = std::make_shared<TComboEditLink>();
    TStrings& items = combo->GetPickList();
    for (const Owned<ProfileClass>& profile : GetProfiles()) items.AddObject(profile->name, profile.get());
    // The first entry carries no object and so serves to take a profile away again. It is offered
    // only when there are profiles to choose from.
    if (items.GetCount() > 0) items.InsertObject(0, SwarmcastText(TEXT_UNDEFINED_PROFILE), nullptr);
    aLink = combo;
    p_currentEditLinkIntf = combo;
  };
  TreeViewType->OnNewText = [this](TBaseVirtualTree* aTree, PVirtualNode aNode, TColumnIndex,
                                   const std::string& aText) {
    if (aTree->GetNodeLevel(aNode) == 1 && !aText.empty()) {
      auto* combo = dynamic_cast<TComboEditLink*>(p_currentEditLinkIntf.get());
      // Null for the undefined entry, in which case the steps below clear the profile.
      auto* profile = combo ? dynamic_cast<ProfileClass*>(combo->GetSelectedObject()) : nullptr;
      auto* type = NodeObject<InstanceTypeClass>(*aTree, aNode->GetParent());
      if (!type) return;
      // The choice is stored in three places: the list's type, the types of all elements with that
      // name, and this node's data. Without the last one OnGetText would go on showing the former
      // profile.
      type->SetProfile(profile);
      UpdateNewTextType(type->p_Name, profile);
      *aTree->GetNodeData<void*>(aNode) = profile;
    }
    ProjectChanged(*this);
  };

  BtAddProfile->OnClick = [this](TObject*) {
    // Open edits are ended before the profile list and the tree change beneath them.
    TreeViewProfile->EndEditNode();
    TreeViewType->EndEditNode();
    auto& profiles = GetProfiles();
    profiles.push_back(Create<ProfileClass>());
    ProfileClass* profile = profiles.back().get();
    // The number is the count after adding. With "Profile 1" and "Profile 3" present, the third
    // asks for "Profile 3", finds it taken and becomes "Profile 4".
    profile->name = CheckProfileName(SwarmcastText(TEXT_PROFILE) + " " + std::to_string(profiles.size()));
    PVirtualNode node = TreeViewProfile->AddChild(nullptr, profile);
    TreeViewProfile->SetExpanded(node, true);
    TreeViewProfile->SetFocusedNode(node);
    if (profiles.size() == 1) TreeViewProfile->FullExpand();
    ProjectChanged(*this);
  };
  BtAddModel->OnClick = [this](TObject*) {
    if (Stopped() && TreeViewProfile->GetFocusedNode()) AddProfileModel(TreeViewProfile->GetFocusedNode());
  };
  // Builds a click handler for one kind. The model list is topped up after the dialog call, and
  // what is already listed isn't added twice.
  auto download = [this](int aKind) {
    return [this, aKind](TObject*) {
      if (IZqApplicationServices* services = Swarmcast().Services()) services->ShowDownloadDialog(aKind);
      AddDownLoadedInStringList();
    };
  };
  BtDownloadModel->OnClick = download(DOWNLOAD_MODELS);
  BtDownloadMd3->OnClick = download(DOWNLOAD_CHARACTERS);
  // The model list lives while the window is shown.
  OnShow = [this, shown = OnShow](TObject* aSender) {
    // Earlier handlers run first; the list is then built once for this showing of the window.
    if (shown) shown(aSender);
    SetmodelList();
  };
  OnClose = [this, closed = OnClose](TObject* aSender, TCloseAction& aAction) {
    // The list goes last, after the earlier close handlers have run.
    if (closed) closed(aSender, aAction);
    FreeModelList();
  };
  const std::pair<int, int> hints[] = {{0, TEXT_SELECT_MODEL}, {1, TEXT_PROPORTION}, {2, TEXT_DELETE}};
  for (const auto& [column, text] : hints) TreeViewProfile->GetHeader().GetColumns()[column]->SetHint(SwarmcastText(text));
}

// Rebuilds the tree from the profile list, so the former nodes, and pointers to them, are no
// longer valid afterwards.
void TFormMicroSimSettings::FillTreeViewProfile() {
  TreeViewProfile->BeginUpdate();
  TreeViewProfile->Clear();
  for (const Owned<ProfileClass>& profile : GetProfiles()) {
    PVirtualNode node = TreeViewProfile->AddChild(nullptr, profile.get());
    for (const Owned<ProportionedModelClass>& row : profile->p_PropModel) {
      PVirtualNode child = TreeViewProfile->AddChild(node, row.get());
      // Puts each row's delete button in its released state.
      TreeViewProfile->SetCheckState(child, csUncheckedNormal);
    }
  }
  TreeViewProfile->EndUpdate();
  TreeViewProfile->Repaint();
}

void TFormMicroSimSettings::FillTreeViewType() {
  TreeViewType->BeginUpdate();
  TreeViewType->Clear();
  for (const Owned<InstanceTypeClass>& type : GetEntityTypes()) {
    PVirtualNode node = TreeViewType->AddChild(nullptr, type.get());
    // The child is added even when the profile is null; it then reads as undefined and gives the
    // user a cell to choose one in.
    TreeViewType->AddChild(node, type->GetProfile());
  }
  TreeViewType->FullExpand();
  TreeViewType->EndUpdate();
  TreeViewType->Repaint();
}

// Collects one type per name from the elements of all simulations. Types already listed are kept,
// so calling this again after an import adds just the new names.
void TFormMicroSimSettings::FillTypesList() {
  auto& types = GetEntityTypes();
  SimulationListClass& simulations = GetSimulations();
  for (int s = 0; s < simulations.Count(); ++s) {
    ElementsClass& elements = *simulations.GetSimulation(s)->GetElements();
    for (int e = 0; e < elements.GetCount(); ++e) {
      InstanceTypeClass& own = *elements.GetElement(e)->p_InstanceType;
      const int at = ContainsType(own.p_Name);
      if (at < 0) {
        // A copy, so the list's type doesn't depend on the element or its simulation. Its profile
        // is the one that the first element found with this name had.
        types.push_back(own.Clone());
        continue;
      }
      // Once it has a profile, the list's type decides the name's profile.
      ProfileClass* master = types[static_cast<size_t>(at)]->GetProfile();
      // If the list's "Car" has profile A, an imported "Car" with profile B or none is switched to
      // A. If the list's type has no profile, the element keeps its own.
      if (master && master != own.GetProfile()) own.SetProfile(master);
    }
  }
}

// Compares names exactly, upper and lower case included, and answers the position or -1.
int TFormMicroSimSettings::ContainsType(const std::string& aName) const {
  const auto& types = GetEntityTypes();
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i]->p_Name == aName) return static_cast<int>(i);
  return -1;
}

// Every element has its own type object, so a choice made in the list must be carried to each
// element of that name. A null profile clears it.
void TFormMicroSimSettings::UpdateNewTextType(const std::string& aName, ProfileClass* aProfile) {
  SimulationListClass& simulations = GetSimulations();
  for (int s = 0; s < simulations.Count(); ++s) {
    ElementsClass& elements = *simulations.GetSimulation(s)->GetElements();
    for (int e = 0; e < elements.GetCount(); ++e)
      if (elements.GetElement(e)->GetTypeName() == aName) elements.GetElement(e)->p_InstanceType->SetProfile(aProfile);
  }
}

// Clears the profile from the elements' types only; DeleteProfileModel() does the same for the
// list's types. It must run while the profile still exists, because the refill at the end can put
// its pointer back into the tree.
void TFormMicroSimSettings::SeparateTypeFromProfile(ProfileClass* aProfile) {
  bool changed = false;
  SimulationListClass& simulations = GetSimulations();
  for (int s = 0; s < simulations.Count(); ++s) {
    ElementsClass& elements = *simulations.GetSimulation(s)->GetElements();
    for (int e = 0; e < elements.GetCount(); ++e)
      if (InstanceTypeClass& type = *elements.GetElement(e)->p_InstanceType; type.GetProfile() == aProfile) {
        type.SetProfile(nullptr);
        changed = true;
      }
  }
  if (changed) FillTreeViewType();
}

// Returns the name unchanged when no profile has it, otherwise the prefix with a number one above
// the highest in use. If the prefix is "Profile" and "Profile 2" and "Profile 7" exist, asking for
// "Profile 2" gives "Profile 8".
std::string TFormMicroSimSettings::CheckProfileName(const std::string& aName) const {
  const std::string prefix = SwarmcastText(TEXT_PROFILE);
  // Starts at -1, so a taken name such as "Car" becomes number 0 when no profile name begins with
  // the prefix.
  int highest = -1;
  bool taken = false;
  for (const Owned<ProfileClass>& profile : GetProfiles()) {
    const std::string& name = profile->name;
    if (name.compare(0, prefix.size(), prefix) == 0) {
      std::string rest = name.substr(prefix.size());
      // For a name that is just the prefix nothing is left over, and the number counts as 0.
      rest.erase(0, rest.find_first_not_of(' '));
      int n = 0;
      // Only leading digits matter: "7 old" counts as 7, and text without a number as 0.
      if (std::from_chars(rest.data(), rest.data() + rest.size(), n).ec != std::errc()) n = 0;
      highest = std::max(highest, n);
    }
    taken = taken || name == aName;
  }
  return taken ? prefix + " " + std::to_string(highest + 1) : aName;
}

void TFormMicroSimSettings::AddProfileModel(PVirtualNode aNode) {
  TreeViewProfile->EndEditNode();
  TreeViewType->EndEditNode();
  // The button works from a profile as well as from one of its model rows; for a row the new model
  // goes to the same profile.
  PVirtualNode profileNode = TreeViewProfile->GetNodeLevel(aNode) == 0 ? aNode : aNode->GetParent();
  auto* profile = NodeObject<ProfileClass>(*TreeViewProfile, profileNode);
  if (!profile) return;
  ProportionedModelClass* row = profile->AddModel();
  PVirtualNode node = TreeViewProfile->AddChild(profileNode, row);
  TreeViewProfile->SetExpanded(profileNode, true);
  // The new row's picture combo opens on the first model.
  TreeViewProfile->EditNode(node, 0);
  // EditNode() has made the link through OnCreateEditor. The cast gives null when no combo was
  // opened, and the new row then simply stays without a model.
  auto* combo = dynamic_cast<TComboEditLink*>(TreeViewProfile->GetEditLink().get());
  if (combo && combo->GetComboBox()->GetItems().GetCount() > 0) {
    combo->GetComboBox()->SetItemIndex(0);
    combo->GetComboBox()->DropDown();
  }
  ProjectChanged(*this);
}

// Deletes a model row or, for a node at level 0, the whole profile with its rows. In both cases
// the node goes before the object it points to, so the tree has no chance to ask a destroyed
// object for its text.
void TFormMicroSimSettings::DeleteProfileModel(PVirtualNode aNode) {
  if (TreeViewProfile->GetNodeLevel(aNode) == 1) {
    // Both pointers are read before DeleteNode(), since the node and its link to the parent are
    // gone afterwards.
    auto* row = NodeObject<ProportionedModelClass>(*TreeViewProfile, aNode);
    ProfileClass* profile = NodeObject<ProfileClass>(*TreeViewProfile, aNode->GetParent());
    TreeViewProfile->DeleteNode(aNode);
    if (profile)
      std::erase_if(profile->p_PropModel, [row](const Owned<ProportionedModelClass>& m) { return m.get() == row; });
    return;
  }
  ProfileClass* profile = NodeObject<ProfileClass>(*TreeViewProfile, aNode);
  // Must come first: the elements' types let go of the profile while it is still alive.
  SeparateTypeFromProfile(profile);
  TreeViewProfile->DeleteNode(aNode);
  // The list's types need this too, or they would keep a pointer to the profile destroyed by the
  // erase below.
  for (const Owned<InstanceTypeClass>& type : GetEntityTypes())
    if (type->GetProfile() == profile) type->SetProfile(nullptr);
  std::erase_if(GetProfiles(), [profile](const Owned<ProfileClass>& p) { return p.get() == profile; });
  // Needed even if SeparateTypeFromProfile() has already refilled the tree, because at that time
  // the list's types still held the profile.
  FillTreeViewType();
}

void TFormMicroSimSettings::SetmodelList() {
  // Does nothing when the list is already there. Without an open project no list is made, and the
  // other methods accept that.
  if (p_modelList || !ZqOpenProject()) return;
  p_modelList = Create<TStringList>();
  // The entries are created with new and belong to the list, which frees them together with itself
  // or on Delete().
  p_modelList->SetOwnsObjects(true);
  AddDownLoadedInStringList();
}

void TFormMicroSimSettings::AddDownLoadedInStringList() {
  IZqProjectForRoad* open = ZqOpenProject();
  if (!p_modelList || !open) return;
  // Compares resources by identity, so two of the same name are both listed while a repeated call
  // adds nothing.
  auto listed = [this](IZqDBObject* aResource) {
    for (int i = 0; i < p_modelList->GetCount(); ++i)
      if (ZqSameObject(EntryResource(p_modelList->GetObject(i)), aResource)) return true;
    return false;
  };
  auto add = [&](IZqDBObject* aResource, const std::string& aName) {
    if (aResource && !listed(aResource)) p_modelList->AddObject(aName, new TModelListEntry(aResource));
  };
  // The project numbers its resources from 1, so the loops include the count itself. A number
  // without a resource is skipped.
  for (int i = 1; i <= open->GetModelResourceCount(); ++i)
    if (IZqThreeDeeStudio* m = open->GetModelResource(i)) add(m, m->GetName());
  for (int i = 1; i <= open->GetQuakeIIICount(); ++i)
    if (IZqQuakeIII* m = open->GetQuakeIII(i)) add(m, m->GetModelName());
  for (int i = 1; i <= open->GetFBXSceneCount(); ++i)
    if (IZqFBXScene* m = open->GetFBXScene(i)) add(m, m->GetName());
}

// Frees the entries but not the resources they refer to.
void TFormMicroSimSettings::FreeModelList() { p_modelList.reset(); }

void TFormMicroSimSettings::RemoveFromModelList(IZqUnknown* p_Object) {
  if (!p_modelList) return;
  // Other kinds of object are never in the list, so the tree needn't be rebuilt for them.
  if (!Supports<IZqThreeDeeStudio>(p_Object) && !Supports<IZqQuakeIII>(p_Object) && !Supports<IZqFBXScene>(p_Object))
    return;
  // The entry of that very resource: another of the same name stays listed.
  for (int i = 0; i < p_modelList->GetCount(); ++i)
    if (ZqSameObject(EntryResource(p_modelList->GetObject(i)), p_Object)) {
      p_modelList->Delete(i);
      // Stopping here is enough because a resource is listed only once, and the indexes have
      // shifted after the deletion.
      break;
    }
  // The rows fetch their text anew; one that still refers to the removed resource finds no entry
  // and shows an empty cell.
  FillTreeViewProfile();
}
